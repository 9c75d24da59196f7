// The rates line (--fps): after a second of a run, the top-left corner of
// what a back end is given to present holds "N fps M steps/s" in white on a
// black box, N the frames presented and M the palette steps of the last
// second; the display's own pixels (what snapshots and moiray-render show)
// never hold it, and with the line off the conversion is the display.
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/saver_run.h"

namespace {

// The whole display as a back end is given it.
std::vector<uint32_t> Presented() {
    Display* d = DisplayGet();
    std::vector<uint32_t> out((size_t)d->width * d->height);
    DisplayConvertXRGB(out.data(), d->width, 0, d->height);
    return out;
}

class RatesLine : public SaverRun {
protected:
    // A back end that presents every 20 ms (50 frames a second, when each
    // has something in it) while the saver runs at its default rate (a
    // palette step every 63 ms).
    void PresentEvery20Ms(DWORD until) {
        for (DWORD t = 20; t <= until; t += 20) At(t, [] { DisplayTakeChanges(0, 0, 0); });
    }
    void TearDown() override {
        PlatformShowRates(0);
        SaverRun::TearDown();
    }
};

TEST_F(RatesLine, ShowsTheFramesAndStepsOverThePresentedPictureOnly) {
    StartPlatform(320, 240, DISPLAY_MODE_8);
    // images one after another, so that every frame has rows in it
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nDelay=0\n");
    PlatformShowRates(1);
    PresentEvery20Ms(2500);
    std::string text;
    std::vector<uint32_t> presented;
    std::vector<uint32_t> own;
    At(2510, [&] {
        text = DisplayRatesText();
        presented = Presented();
        Display* d = DisplayGet();
        for (INT y = 0; y < d->height; y++)
            for (INT x = 0; x < d->width; x++) own.push_back(DisplayPixel(x, y) & 0xFFFFFF);
    });
    HeadlessKey(2600, VK_SPACE, 1);
    EXPECT_EQ(Run("/s", 3000), 0);

    unsigned fps = 0, steps = 0;
    ASSERT_EQ(sscanf(text.c_str(), "%u fps %u steps/s", &fps, &steps), 2) << text;
    EXPECT_GE(fps, 45u) << text;
    EXPECT_LE(fps, 51u) << text;
    EXPECT_GE(steps, 14u) << text;
    EXPECT_LE(steps, 17u) << text;

    // the box: 2 pixels around 5 x 7 letters in cells 6 wide
    const INT boxW = (INT)text.size() * 6 - 1 + 4, boxH = 11, width = 320;
    ASSERT_EQ(presented.size(), own.size());
    size_t white = 0, black = 0, differing = 0;
    for (INT y = 0; y < 240; y++)
        for (INT x = 0; x < width; x++) {
            uint32_t p = presented[(size_t)y * width + x] & 0xFFFFFF, o = own[(size_t)y * width + x];
            if (x < boxW && y < boxH) {
                white += p == 0xFFFFFF;
                black += p == 0;
                EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
                differing += p != o;
            } else {
                ASSERT_EQ(p, o) << "outside the box at " << x << "," << y;
            }
        }
    EXPECT_GT(white, 100u) << "the letters";
    EXPECT_GT(black, 300u) << "the box";
    EXPECT_GT(differing, 100u) << "the display holds the line: it should keep the saver's picture";
}

TEST_F(RatesLine, OffThePresentedPictureIsTheDisplay) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    PresentEvery20Ms(1500);
    std::vector<uint32_t> presented;
    std::vector<uint32_t> own;
    At(1510, [&] {
        presented = Presented();
        for (INT y = 0; y < 120; y++)
            for (INT x = 0; x < 160; x++) own.push_back(DisplayPixel(x, y) & 0xFFFFFF);
    });
    HeadlessKey(1600, VK_SPACE, 1);
    EXPECT_EQ(Run("/s", 2000), 0);
    EXPECT_EQ(std::string(DisplayRatesText()), "");
    ASSERT_EQ(presented.size(), own.size());
    for (size_t i = 0; i < own.size(); i++) ASSERT_EQ(presented[i] & 0xFFFFFF, own[i]) << i;
}

// In true colour and at 16 colours the line is black and white too.
TEST_F(RatesLine, IsBlackAndWhiteInEveryDisplayMode) {
    for (int mode : {DISPLAY_MODE_24, DISPLAY_MODE_4}) {
        StartPlatform(160, 120, mode);
        PlatformShowRates(1);
        std::vector<uint32_t> presented;
        At(1200, [&] { presented = Presented(); });
        PresentEvery20Ms(1100);
        HeadlessKey(1300, VK_SPACE, 1);
        EXPECT_EQ(Run("/s", 2000), 0);
        ASSERT_FALSE(presented.empty());
        size_t white = 0;
        for (INT y = 0; y < 11; y++)
            for (INT x = 0; x < 40; x++) {
                uint32_t p = presented[(size_t)y * 160 + x] & 0xFFFFFF;
                EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << "mode " << mode << " at " << x << "," << y;
                white += p == 0xFFFFFF;
            }
        EXPECT_GT(white, 20u) << "mode " << mode;
        PlatformShowRates(0);
    }
}

} // namespace
