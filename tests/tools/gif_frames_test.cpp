// The GIF frames' delays and the colour tables of true-colour frames.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "tools/render/render_tool.h"

namespace {

TEST(GifFrames, DelaysFollowTheRoundedFrameStarts) {
    // fps, the first delays in hundredths (worked out from the frame starts
    // 100 i / fps rounded to the nearest hundredth).
    struct Case {
        int fps;
        std::vector<int> delays;
    } cases[] = {
        {10, {10, 10, 10, 10}},   {15, {7, 6, 7, 7, 6, 7}}, // starts 0, 7, 13, 20, 27, 33, 40
        {3, {33, 34, 33, 33}},                              // starts 0, 33, 67, 100, 133
        {12, {8, 9, 8, 8, 9, 8}},                           // starts 0, 8, 17, 25, 33, 42, 50
        {50, {2, 2, 2}},          {1, {100, 100}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < c.delays.size(); i++)
            EXPECT_EQ(ToolGifFrameDelay((int)i, c.fps), c.delays[i]) << c.fps << " fps, frame " << i;
}

TEST(GifFrames, DelaysAddUpToTheTrueLength) {
    for (int fps = 1; fps <= 50; fps++) {
        int total = 0;
        for (int i = 0; i < fps * 7; i++) total += ToolGifFrameDelay(i, fps);
        EXPECT_EQ(total, 700) << fps << " fps over seven seconds";
    }
}

TEST(GifFrames, FewColoursAreMappedExactly) {
    // 256 distinct colours, each three times, in a scrambled order; the
    // unused top byte of some set.
    std::vector<uint32_t> pixels;
    for (uint32_t round = 0; round < 3; round++)
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t v = (i * 97u + round * 31u) % 256u;
            pixels.push_back((round << 24) | (v << 16) | ((255 - v) << 8) | (v ^ 0x5Au));
        }
    std::vector<uint8_t> indices(pixels.size());
    uint32_t map[256];
    int count = ToolQuantise(pixels.data(), pixels.size(), indices.data(), map);
    std::set<uint32_t> distinct;
    for (uint32_t p : pixels) distinct.insert(p & 0xFFFFFF);
    ASSERT_EQ(count, (int)distinct.size());
    for (size_t i = 0; i < pixels.size(); i++) ASSERT_EQ(map[indices[i]], pixels[i] & 0xFFFFFF) << i;
}

TEST(GifFrames, ManyColoursFallBackToACubeWithBoundedError) {
    std::vector<uint32_t> pixels;
    for (uint32_t r = 0; r < 256; r += 15)
        for (uint32_t g = 0; g < 256; g += 15)
            for (uint32_t b = 0; b < 256; b += 15) pixels.push_back((r << 16) | (g << 8) | b);
    pixels.push_back(0x000000);
    pixels.push_back(0xFFFFFF);
    std::vector<uint8_t> indices(pixels.size());
    uint32_t map[256];
    ASSERT_EQ(ToolQuantise(pixels.data(), pixels.size(), indices.data(), map), 256);
    for (size_t i = 0; i < pixels.size(); i++) {
        uint32_t want = pixels[i], got = map[indices[i]];
        // 8 levels of red and green are at most 255/14 apart from any value,
        // 4 levels of blue at most 255/6.
        EXPECT_LE(std::abs((int)((want >> 16) & 255) - (int)((got >> 16) & 255)), 19) << std::hex << want;
        EXPECT_LE(std::abs((int)((want >> 8) & 255) - (int)((got >> 8) & 255)), 19) << std::hex << want;
        EXPECT_LE(std::abs((int)(want & 255) - (int)(got & 255)), 43) << std::hex << want;
    }
    EXPECT_EQ(map[indices[pixels.size() - 2]], 0x000000u);
    EXPECT_EQ(map[indices[pixels.size() - 1]], 0xFFFFFFu);
}

} // namespace
