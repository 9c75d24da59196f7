// The coordinate warps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "palette/palette.h"
#include "render/render.h"
#include "render_reference.h"

namespace {

const double K = 3.051944077014923e-05; // the single-precision value nearest 1/32766

class WarpsTest : public ::testing::Test {
protected:
    std::vector<int16_t> rows, columns;
    void SetUp() override {
        memset(&RenderState, 0, sizeof RenderState);
        memset(&RenderCaches, 0, sizeof RenderCaches);
    }
    void TearDown() override {
        memset(&RenderState, 0, sizeof RenderState);
        memset(&RenderCaches, 0, sizeof RenderCaches);
        RenderAllowAvx2 = 1;
    }
    void Screen(int width, int height) {
        rows.assign(height + 1, 0);
        columns.assign(width + 1, 0);
        RenderState.maxX = (int16_t)(width - 1);
        RenderState.maxY = (int16_t)(height - 1);
        RenderState.rowSums = rows.data();
        RenderState.columnSums = columns.data();
    }
    void Fill(std::mt19937& rng, int low) {
        std::uniform_int_distribution<int> sum(low, 16383);
        for (auto& v : rows) v = (int16_t)sum(rng);
        for (auto& v : columns) v = (int16_t)sum(rng);
    }
    static void Warp(int x, int y, int kind, int* wx, int* wy) {
        int32_t a = x, b = y;
        WarpCoordinates(&a, &b, (int16_t)kind);
        *wx = a;
        *wy = b;
    }
};

const float ScaleRange[4][2] = {{50000, 1050000}, {4000, 29000}, {1000, 41000}, {50000, 1050000}};

TEST_F(WarpsTest, TheTopLeftPixelStaysInEveryKind) {
    std::mt19937 rng(1);
    Screen(640, 480);
    for (int kind : {0, 1, 2, 3, 4, -1, 99}) {
        for (int round = 0; round < 20; round++) {
            Fill(rng, -16383);
            int range = kind >= 0 && kind <= 2 ? kind : 3;
            RenderState.warpScale =
                std::uniform_real_distribution<float>(ScaleRange[range][0], ScaleRange[range][1])(rng);
            int x, y;
            Warp(0, 0, kind, &x, &y);
            EXPECT_EQ(x, 0) << kind;
            EXPECT_EQ(y, 0) << kind;
        }
    }
}

TEST_F(WarpsTest, EveryPixelLandsOnTheScreen) {
    std::mt19937 rng(2);
    const int sizes[][2] = {{97, 61}, {128, 72}, {1, 1}, {3, 200}};
    for (auto& size : sizes) {
        Screen(size[0], size[1]);
        for (int kind = 0; kind <= 3; kind++) {
            for (float scale : {ScaleRange[kind][0], ScaleRange[kind][1], 1.0f}) {
                Fill(rng, -16383);
                // extremes of the sums as well
                rows[0] = 16383;
                columns[0] = -16383;
                RenderState.warpScale = scale;
                for (int y = 0; y < size[1]; y++) {
                    for (int x = 0; x < size[0]; x++) {
                        int wx, wy;
                        Warp(x, y, kind, &wx, &wy);
                        ASSERT_TRUE(wx >= 0 && wx < size[0] && wy >= 0 && wy < size[1])
                            << "kind " << kind << " scale " << scale << " (" << x << "," << y << ") -> (" << wx << ","
                            << wy << ")";
                    }
                }
            }
        }
    }
}

TEST_F(WarpsTest, TheCentreOfTheRippleMovesToTheCornerUpTo1312Pixels) {
    // At the centre r^2 = 0, so the factor is SineTable[0] * k = 50 k.
    Screen(1312, 1312);
    RenderState.warpScale = 50000.0f;
    int x, y;
    Warp(655, 655, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    Screen(1314, 1314);
    Warp(656, 656, 0, &x, &y);
    EXPECT_EQ(x, 1); // 656 * 50 * k = 1.001
    EXPECT_EQ(y, 1);
}

TEST_F(WarpsTest, TheZoomScalesByTheSquaredDistanceAndTiles) {
    Screen(101, 101); // centre (50, 50)
    RenderState.warpScale = 50000.0f;
    int x, y;
    Warp(100, 100, 3, &x, &y); // r^2 = 5000, q = 0.1
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    Warp(50, 50, 3, &x, &y); // q = 0
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    RenderState.warpScale = 1000.0f;
    Warp(100, 100, 3, &x, &y); // q = 5: 500 mod 101
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    Warp(100, 0, 3, &x, &y); // r^2 = 5000, q = 5
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 0);
    for (int kind : {-1, 4, 99}) {
        Warp(100, 100, kind, &x, &y);
        EXPECT_EQ(x, 96) << kind;
        EXPECT_EQ(y, 96) << kind;
    }
}

TEST_F(WarpsTest, SinePositionsReadTheLowSixteenBitsAsSigned) {
    // Kind 2 with a row sum of 16383 and S = 1023.9: t = 16383 / S * 2048
    // truncates to 32769, which read as 16 bits is -32767, whose remainder
    // by 2048 is -2047: position 2047 (SineTable 0), not 32769 mod 2048 = 1
    // (SineTable 101). The column sum 0 gives position 0 (SineTable 50).
    Screen(1000, 4);
    RenderState.warpScale = 1023.9f;
    ASSERT_EQ((long)std::trunc(16383 / (double)1023.9f * 2048.0), 32769);
    ASSERT_EQ(SineTable[2047], 0);
    ASSERT_EQ(SineTable[1], 101);
    rows[2] = 16383;
    columns[999] = 0;
    int x, y;
    Warp(999, 2, 2, &x, &y);
    EXPECT_EQ(x, 1); // 999 * 50 k = 1.52, where position 1 would give 4
    EXPECT_EQ(y, 0);
    // Negative sums give the same positions as positive ones.
    rows[2] = -16383;
    Warp(999, 2, 2, &x, &y);
    EXPECT_EQ(x, 1);
    // Below 32768 the position is the plain remainder: 16383 / 2047.9 * 2048
    // truncates to 16383, position 2047 as well; 1000 / 2000 * 2048 = 1024.
    rows[2] = 1000;
    RenderState.warpScale = 2000.0f;
    Warp(999, 2, 2, &x, &y);
    EXPECT_EQ(x, (int)std::fabs(std::trunc(999 * (SineTable[1024] * K + SineTable[0] * K))));
}

TEST_F(WarpsTest, TheSumRippleReadsBothSumsAtThePixel) {
    Screen(300, 200);
    RenderState.warpScale = 4000.0f;
    rows[150] = 1000;
    columns[250] = 500;
    // t = 1500 / 4000 * 2048 = 768
    int x, y;
    Warp(250, 150, 1, &x, &y);
    double f = SineTable[768] * K;
    EXPECT_EQ(x, (int)std::trunc(250 * f));
    EXPECT_EQ(y, (int)std::trunc(150 * f));
}

TEST_F(WarpsTest, AgreesWithTheModelOnRandomScreens) {
    std::mt19937 rng(3);
    Screen(131, 77);
    for (int kind = 0; kind <= 3; kind++) {
        Fill(rng, -16383);
        RenderState.warpScale = std::uniform_real_distribution<float>(ScaleRange[kind][0], ScaleRange[kind][1])(rng);
        RenderState.warpKind = (int16_t)kind;
        RenderState.waveCount = 1;
        std::vector<int16_t> wave(2048, 0);
        WaveTable = wave.data();
        RenderModel model = RenderModel::FromState();
        WaveTable = 0;
        for (int y = 0; y < 77; y++) {
            for (int x = 0; x < 131; x++) {
                int ex = x, ey = y, wx, wy;
                model.Warp(ex, ey);
                Warp(x, y, kind, &wx, &wy);
                ASSERT_EQ(wx, ex) << kind << " " << x << "," << y;
                ASSERT_EQ(wy, ey) << kind << " " << x << "," << y;
            }
        }
    }
}

} // namespace

namespace {

// Whole rows a strip at a time, as the image kinds ask for them, and at
// once, against the model: one image after another on the same screen (new
// sums, new scales, the same scale again), sums over the whole 16-bit range
// in some, and scales small enough that the sine positions pass 32768.
TEST_F(WarpsTest, RowsAgreeWithTheModelStripByStrip) {
    std::mt19937 rng(11);
    const int sizes[][2] = {{131, 77}, {1031, 9}, {2, 3}, {600, 5}};
    for (int vector : {1, 0})
        for (auto& size : sizes) {
            RenderAllowAvx2 = (int16_t)vector;
            Screen(size[0], size[1]);
            float previousScale = 1000.0f;
            for (int image = 0; image < 12; image++) {
                const int kind = image % 4;
                Fill(rng, -16383);
                if (image >= 8) {
                    std::uniform_int_distribution<int> any(-32768, 32767);
                    for (auto& v : rows) v = (int16_t)any(rng);
                    for (auto& v : columns) v = (int16_t)any(rng);
                }
                float scale = std::uniform_real_distribution<float>(ScaleRange[kind][0], ScaleRange[kind][1])(rng);
                if (image % 3 == 1) scale = std::uniform_real_distribution<float>(1.0f, 40.0f)(rng);
                if (image == 5) scale = previousScale; // the sums change, the scale does not
                previousScale = scale;
                RenderState.warpScale = scale;
                RenderState.warpKind = (int16_t)kind;
                RenderState.waveCount = 1;
                std::vector<int16_t> wave(2048, 0);
                WaveTable = wave.data();
                RenderModel model = RenderModel::FromState();
                WaveTable = 0;
                std::vector<int32_t> xs(size[0]), ys(size[0]);
                for (int y = 0; y < size[1]; y++) {
                    // strips of uneven widths, right to left
                    for (int last = size[0] - 1; last >= 0;) {
                        int count = 1 + (int)(rng() % 300);
                        int first = last - count + 1 < 0 ? 0 : last - count + 1;
                        WarpRow(y, first, last - first + 1, xs.data(), ys.data());
                        for (int x = first; x <= last; x++) {
                            int ex = x, ey = y;
                            model.Warp(ex, ey);
                            ASSERT_EQ(xs[x - first], ex)
                                << "kind " << kind << " image " << image << " " << x << "," << y;
                            ASSERT_EQ(ys[x - first], ey)
                                << "kind " << kind << " image " << image << " " << x << "," << y;
                        }
                        last = first - 1;
                    }
                    // the whole row at once, where the vector way gives it
                    const int32_t* wholeXs = 0;
                    const int32_t* wholeYs = 0;
                    if (WarpWholeRow(y, &wholeXs, &wholeYs)) {
                        for (int x = 0; x < size[0]; x++) {
                            int ex = x, ey = y;
                            model.Warp(ex, ey);
                            ASSERT_EQ(wholeXs[x], ex) << "whole row, kind " << kind << " image " << image << " " << x;
                            ASSERT_EQ(wholeYs[x], ey) << "whole row, kind " << kind << " image " << image << " " << x;
                        }
                    } else {
                        EXPECT_TRUE(vector == 0 || !__builtin_cpu_supports("avx2"));
                    }
                }
            }
        }
}

} // namespace

namespace {

// Scales far below the set-up's take the positions and the zoom's products
// past the 32-bit range, where a value truncates to 0. The set-up never
// makes such images, so the model leaves them out; the vector way must
// still give what the pixel rule gives.
TEST_F(WarpsTest, ValuesPastThirtyTwoBitsTruncateAlikeEveryWay) {
    std::mt19937 rng(17);
    Screen(1031, 9);
    Fill(rng, -16383);
    const float scales[] = {1e-6f, 0.001f, 0.05f, 0.7f};
    for (int kind = 0; kind <= 3; kind++) {
        for (float scale : scales) {
            RenderState.warpKind = (int16_t)kind;
            RenderState.warpScale = scale;
            std::vector<int32_t> xs(1031), ys(1031);
            for (int y = 0; y < 9; y++) {
                for (int vector : {1, 0}) {
                    RenderAllowAvx2 = (int16_t)vector;
                    WarpRow(y, 0, 1031, xs.data(), ys.data());
                    for (int x = 0; x < 1031; x++) {
                        int wx, wy;
                        Warp(x, y, kind, &wx, &wy);
                        ASSERT_EQ(xs[x], wx)
                            << "kind " << kind << " scale " << scale << " vector " << vector << " " << x << "," << y;
                        ASSERT_EQ(ys[x], wy)
                            << "kind " << kind << " scale " << scale << " vector " << vector << " " << x << "," << y;
                        ASSERT_TRUE(wx >= 0 && wx <= 1030 && wy >= 0 && wy <= 8) << kind << " " << x << "," << y;
                    }
                }
            }
        }
    }
}

} // namespace
