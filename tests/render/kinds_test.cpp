// The image kinds, on hand-made sum tables.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "palette/palette.h"
#include "render/render.h"
#include "render_reference.h"

namespace {

// Owns the tables that RenderState points at.
class KindsTest : public ::testing::Test {
protected:
    std::vector<int16_t> rows, columns, wave;
    std::vector<BYTE> buffer;
    std::vector<std::vector<int16_t>> caches;
    std::vector<int16_t> doubled, mirrored, extended;
    std::vector<BYTE> terms;

    void SetUp() override {
        memset(&RenderState, 0, sizeof RenderState);
        memset(&RenderCaches, 0, sizeof RenderCaches);
    }
    void TearDown() override {
        memset(&RenderState, 0, sizeof RenderState);
        memset(&RenderCaches, 0, sizeof RenderCaches);
        WaveTable = 0;
        RenderAllowAvx2 = 1;
    }

    // A screen of width x height with both tables filled with `value`.
    void Screen(int width, int height, int16_t value = 0) {
        memset(&RenderState, 0, sizeof RenderState);
        memset(&RenderCaches, 0, sizeof RenderCaches);
        rows.assign(height + 1, value);
        columns.assign(width + 1, value);
        buffer.assign(width + 1, 0xEE);
        wave.assign(2048, 0);
        RenderState.maxX = (int16_t)(width - 1);
        RenderState.maxY = (int16_t)(height - 1);
        RenderState.rowSums = rows.data();
        RenderState.columnSums = columns.data();
        RenderState.rowBuffer = buffer.data();
        WaveTable = wave.data();
        RenderState.shift = 6;
        RenderState.bandWidth = 1;
        RenderState.xorDivisor = 1;
        RenderState.waveCount = 1;
        RenderState.columnDivisors[0] = RenderState.rowDivisors[0] = 1.0f;
    }

    // Give the renderer its per-image caches, as AllocateBuffers does.
    void WithCaches() {
        caches.assign(RenderMaxWaves, std::vector<int16_t>(columns.size() + 1));
        for (int i = 0; i < RenderMaxWaves; i++) RenderCaches.columnWaves[i] = caches[i].data();
        doubled.assign(columns.size() + 1, 0);
        RenderCaches.doubledColumnSums = doubled.data();
        mirrored.assign(columns.size() + 1, 0);
        RenderCaches.mirroredColumnSums = mirrored.data();
        terms.assign(columns.size() + 1, 0);
        RenderCaches.columnTerms = terms.data();
        extended.assign(columns.size() + 1 + RenderWrapColumns, 0);
        RenderCaches.extendedColumnSums = extended.data();
        RenderCaches.cachedImage = 0;
    }

    // Random tables, wave table and image parameters as the set-up makes them.
    void Randomise(std::mt19937& rng, int kind) {
        bool signedSums = kind >= 3 && kind <= 8;
        std::uniform_int_distribution<int> sum(signedSums ? -16383 : 0, 16383);
        for (auto& v : rows) v = (int16_t)sum(rng);
        for (auto& v : columns) v = (int16_t)sum(rng);
        std::uniform_int_distribution<int> sample(-16383, 16383);
        for (auto& v : wave) v = (int16_t)sample(rng);
        std::uniform_real_distribution<float> divisor(0.2f, 2.1f), scale(0.05f, 1.05f);
        RenderState.imageKind = (int16_t)kind;
        RenderState.waveCount = (int16_t)std::uniform_int_distribution<int>(1, 30)(rng);
        for (int i = 0; i < RenderMaxWaves; i++) {
            RenderState.columnDivisors[i] = divisor(rng);
            RenderState.rowDivisors[i] = divisor(rng);
        }
        RenderState.columnScale = scale(rng);
        RenderState.rowScale = scale(rng);
        RenderState.bandWidth = (int16_t)std::uniform_int_distribution<int>(1, 14048)(rng);
        // Small bands too, so that every mirror choice is taken.
        if (rng() % 2) RenderState.bandWidth = (int16_t)(1 + rng() % 40);
        RenderState.xorDivisor = (int16_t)std::uniform_int_distribution<int>(1, 12)(rng);
        RenderState.shift = (uint8_t)(6 + rng() % 2);
        RenderState.alternate = (int16_t)(rng() % 2);
        RenderState.warpKind = (int16_t)(rng() % 4);
        const float scales[4][2] = {{50000, 1000000}, {4000, 25000}, {1000, 40000}, {50000, 1000000}};
        RenderState.warpScale = std::uniform_real_distribution<float>(
            scales[RenderState.warpKind][0], scales[RenderState.warpKind][0] + scales[RenderState.warpKind][1])(rng);
    }

    std::vector<int> Row(int y) {
        RenderState.currentRow = y;
        ComputeRow();
        return std::vector<int>(buffer.begin(), buffer.begin() + RenderState.maxX + 1);
    }
};

TEST_F(KindsTest, ConstantTablesOfKindZeroGiveOneIndex) {
    for (int width : {1, 2, 7, 64}) {
        Screen(width, 5, 1000);
        RenderState.imageKind = 0;
        for (int y = 0; y < 5; y++) EXPECT_EQ(Row(y), std::vector<int>(width, 31)) << "width " << width << " row " << y;
    }
}

TEST_F(KindsTest, KindSeventeenWrapsAnIndexOfTwoHundredForty) {
    Screen(225, 20, 0);
    RenderState.imageKind = 17;
    RenderState.columnScale = 1.0f;
    RenderState.rowScale = 1.0f;
    RenderState.alternate = 0; // the first pixel, x = 224, takes the XOR term
    // Row 16: rowTerm 16; column 224: colTerm 224; 224 XOR 16 = 240.
    std::vector<int> row = Row(16);
    EXPECT_EQ(row[224], 5);
    // The next pixel takes the sum of zeros.
    EXPECT_EQ(row[223], 0);
}

TEST_F(KindsTest, KindNinePicksItsMirrorFromTheDiagonal) {
    // Small sums with shift 0 spell out which entries a pixel read:
    // value = 10 * row entry + column entry.
    Screen(8, 8);
    for (int i = 0; i < 8; i++) {
        rows[i] = (int16_t)(10 * i);
        columns[i] = (int16_t)i;
    }
    RenderState.imageKind = 9;
    RenderState.shift = 0;
    for (int y = 0; y < 8; y++) {
        std::vector<int> row = Row(y);
        for (int x = 0; x < 8; x++) {
            int mx = 7 - x, my = 7 - y;
            int expected[4] = {10 * y + x, 10 * my + mx, 10 * my + x, 10 * y + mx};
            EXPECT_EQ(row[x], expected[(x + y) % 4]) << x << "," << y;
        }
    }
}

TEST_F(KindsTest, KindOneKeepsTheSumBelowItsBandAndMirrorsItInBandOne) {
    Screen(6, 4);
    for (int i = 0; i < 6; i++) columns[i] = (int16_t)(i * 100);
    for (int i = 0; i < 4; i++) rows[i] = (int16_t)(i * 1000);
    RenderState.imageKind = 1;
    RenderState.shift = 0;
    RenderState.bandWidth = 14000; // above every sum: band 0
    std::vector<int> row = Row(2);
    for (int x = 0; x < 6; x++) EXPECT_EQ(row[x], (2000 + 100 * x) % 235);
    // Every sum of row 3 lies in 3000 ... 3500: with a band of 2000 that is
    // band 1, the point mirrored through the centre, (5 - x, 0).
    RenderState.bandWidth = 2000;
    row = Row(3);
    for (int x = 0; x < 6; x++) EXPECT_EQ(row[x], (100 * (5 - x)) % 235);
}

TEST_F(KindsTest, KindEighteenAlternatesItsShiftAndKeepsTheLast) {
    // |S| = 10000 everywhere: shift 7 gives 78, shift 5 gives 312 = 77 mod 235.
    for (int width : {6, 5}) {
        Screen(width, 3, 5000);
        RenderState.imageKind = 18;
        RenderState.alternate = 1;
        std::vector<int> row = Row(1);
        for (int x = width - 1; x >= 0; x--) {
            bool seven = ((width - 1 - x) % 2) == 0;
            EXPECT_EQ(row[x], seven ? 78 : 77) << "width " << width << " x " << x;
        }
        // x = 0 was computed last.
        bool lastSeven = ((width - 1) % 2) == 0;
        EXPECT_EQ(RenderState.shift, lastSeven ? 7 : 5);
        EXPECT_EQ(RenderState.alternate, width % 2 == 0 ? 1 : 0);
    }
}

TEST_F(KindsTest, AlternateCarriesOverFromRowToRow) {
    // Kind 10 takes |S| of the pixel on one toggle state and of its mirror
    // on the other; sums are 0 at the pixel and 4000 at its mirror when
    // column entries fall to the right.
    for (int width : {4, 5}) {
        Screen(width, 4, 0);
        for (int i = 0; i < width; i++) columns[i] = (int16_t)(i * 1000);
        RenderState.imageKind = 10;
        RenderState.alternate = 1;
        std::vector<std::vector<int>> image;
        for (int y = 0; y < 4; y++) image.push_back(Row(y));
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < width; x++) {
                // toggles before this pixel: whole rows plus the pixels to its right
                long before = (long)y * width + (width - 1 - x);
                bool own = (before % 2) == 0; // starts at 1: own sum on even counts
                int sum = own ? x * 1000 : (width - 1 - x) * 1000;
                EXPECT_EQ(image[y][x], (sum >> 6) % 235) << "width " << width << " " << x << "," << y;
            }
        }
        if (width % 2 == 0) {
            EXPECT_EQ(image[0], image[1]);
        } else {
            EXPECT_NE(image[0], image[1]);
            EXPECT_EQ(image[0], image[2]);
        }
    }
}

TEST_F(KindsTest, KindsOutsideTheRangeLeaveTheRowAlone) {
    Screen(9, 3, 1000);
    for (int kind : {-1, -300, 21, 1000}) {
        RenderState.imageKind = (int16_t)kind;
        buffer.assign(buffer.size(), 17);
        EXPECT_EQ(Row(1), std::vector<int>(9, 17)) << kind;
    }
}

TEST_F(KindsTest, OneWaveImagesOfKindsSixteenAndTwentyReadEntryZeroThroughAZeroDivisor) {
    for (bool cached : {false, true}) {
        for (int kind : {16, 20}) {
            Screen(7, 4, 0);
            if (cached) WithCaches();
            for (int i = 0; i < 2048; i++) wave[i] = (int16_t)(i * 7 - 7000);
            wave[0] = 1234;
            RenderState.imageKind = (int16_t)kind;
            RenderState.columnDivisors[1] = RenderState.rowDivisors[1] = 0.0f;
            RenderState.columnDivisors[0] = 1.0f;
            RenderState.rowDivisors[0] = 2.0f;
            RenderState.alternate = 0; // x = 6, 4, 2, 0 use the second divisors
            std::vector<int> row = Row(3);
            for (int x = 0; x < 7; x++) {
                int expected = x % 2 == 0 ? (2468 >> 7) : std::abs(wave[x] + wave[1]) >> 7;
                EXPECT_EQ(row[x], expected % 235) << "kind " << kind << " x " << x << " cached " << cached;
            }
        }
    }
}

TEST_F(KindsTest, RemainderKindsOnAScreenOnePixelAcrossReadEntryZero) {
    // With maxX or maxY 0 the remainders of kinds 8 and 14 take index 0.
    Screen(1, 5, 0);
    for (int i = 0; i < 5; i++) rows[i] = (int16_t)(i * 4000);
    columns[0] = 300;
    RenderState.imageKind = 14;
    for (int y = 0; y < 5; y++) {
        int s = rows[y] + 300;
        int k = (s >> 12) * 100;
        int expected = ((rows[(k + y) % 4] + 300) >> 6) % 235;
        EXPECT_EQ(Row(y)[0], expected) << y;
    }
    Screen(4, 1, 0);
    columns = {100, 2000, 3000, 9000, 0};
    RenderState.columnSums = columns.data();
    rows[0] = 50;
    RenderState.imageKind = 14;
    std::vector<int> row = Row(0);
    for (int x = 0; x < 4; x++) {
        int k = ((columns[x] + 50) >> 12) * 100;
        EXPECT_EQ(row[x], ((50 + columns[(k + x) % 3]) >> 6) % 235) << x;
    }
    // Kind 8 with a band of 1: P is the wave term; the doubled terms read row 0.
    RenderState.imageKind = 8;
    RenderState.bandWidth = 1;
    for (int i = 0; i < 2048; i++) wave[i] = (int16_t)(i % 3 == 2 ? 5 : i % 3 == 1 ? 4 : 3);
    row = Row(0);
    // Exactly as the rule reads: q = P mod 3 (band 1), q = 2 reads
    // rowSums[0] + columnSums[(2 x) mod 3].
    for (int x = 0; x < 4; x++) {
        int w = wave[(int)(x / 1.0f) % 2048];
        int p = std::abs(w + wave[0]);
        int q = p % 3;
        int f = q == 1 ? std::abs(rows[0] + columns[3 - x]) : q == 2 ? std::abs(rows[0] + columns[(2 * x) % 3]) : p;
        EXPECT_EQ(row[x], (f >> 6) % 235) << x;
    }
}

TEST_F(KindsTest, TheWaveKindsKeepTheRowsWaveValues) {
    Screen(5, 9, 0);
    for (int i = 0; i < 2048; i++) wave[i] = (int16_t)(i * 3);
    RenderState.imageKind = 6;
    RenderState.waveCount = 3;
    float divisors[3] = {0.5f, 1.5f, 2.25f};
    for (int i = 0; i < 3; i++) RenderState.rowDivisors[i] = divisors[i];
    Row(7);
    EXPECT_EQ(RenderState.rowWaves[0], 14 * 3);
    EXPECT_EQ(RenderState.rowWaves[1], 4 * 3);
    EXPECT_EQ(RenderState.rowWaves[2], 3 * 3);
}

// Every kind, warped and not, with and without the per-image caches, on
// screens of odd and even widths, row for row against the model.
TEST_F(KindsTest, EveryKindMatchesThePlainRules) {
    std::mt19937 rng(20261220);
    const int sizes[][2] = {{37, 23}, {64, 17}, {2, 3}, {1, 6}, {301, 5}, {1031, 4}, {1920, 3}};
    for (int vector : {1, 0})
        for (auto& size : sizes) {
            RenderAllowAvx2 = (int16_t)vector;
            for (int kind = 0; kind <= 20; kind++) {
                for (int variant = 0; variant < 4; variant++) {
                    bool warped = variant & 1, cached = variant & 2;
                    if ((kind == 8 || kind == 14) && (size[0] == 1 || size[1] == 1))
                        continue; // the model divides by maxX and maxY
                    Screen(size[0], size[1]);
                    if (cached) WithCaches();
                    Randomise(rng, kind);
                    RenderState.warpEnabled = warped;
                    RenderModel model = RenderModel::FromState();
                    for (int y = 0; y < size[1]; y++) {
                        std::vector<int> expected = model.Row(y);
                        ASSERT_EQ(Row(y), expected)
                            << "kind " << kind << " size " << size[0] << "x" << size[1] << " warped " << warped
                            << " cached " << cached << " avx2 " << vector << " row " << y;
                        ASSERT_EQ(RenderState.alternate, model.alternate) << "kind " << kind << " row " << y;
                        ASSERT_EQ(RenderState.shift, model.shift) << "kind " << kind << " row " << y;
                    }
                }
            }
        }
}

// The caches follow a new wave table at the first row of the next image.
TEST_F(KindsTest, CachesAreRebuiltForEveryImage) {
    Screen(16, 4, 0);
    WithCaches();
    std::mt19937 rng(7);
    Randomise(rng, 6);
    RenderState.warpEnabled = 0;
    RenderState.blockSize = 16;
    std::vector<int> first = Row(0);
    for (auto& v : wave) v = (int16_t)(v / 2);
    RenderState.blockSize = 16;
    RenderModel model = RenderModel::FromState();
    EXPECT_EQ(Row(0), model.Row(0));
    EXPECT_NE(first, model.Row(0));
}

// Warped rows of the band wave kinds read their row entries from a per-image
// table of the rows, and the split ripple its column factors from another:
// a second image of the same kind and warp scale with other sums, started
// as the presentation starts one (row 0 of the 16-pixel pass), must not see
// the first image's. A taller screen than above, so that the warped rows
// spread over many rows.
TEST_F(KindsTest, WarpedWaveKindsFollowTheSumsOfEachImage) {
    std::mt19937 rng(5);
    for (int kind : {7, 8}) {
        for (int warpKind = 0; warpKind < 4; warpKind++) {
            Screen(96, 61);
            WithCaches();
            Randomise(rng, kind);
            RenderState.warpEnabled = 1;
            RenderState.warpKind = (int16_t)warpKind;
            RenderState.bandWidth = (int16_t)(1 + rng() % 40);
            RenderState.blockSize = 16;
            for (int image = 0; image < 2; image++) {
                if (image == 1) {
                    for (auto& v : rows) v = (int16_t)(-v / 2 + 77);
                    for (auto& v : columns) v = (int16_t)(v / 3 - 501);
                }
                RenderModel model = RenderModel::FromState();
                for (int y = 0; y <= RenderState.maxY; y++)
                    ASSERT_EQ(Row(y), model.Row(y))
                        << "kind " << kind << " warp " << warpKind << " image " << image << " row " << y;
            }
        }
    }
}

} // namespace

namespace {

// The band kinds over every sum 0 ... 32767 and band widths from 1 up,
// against the model: the row loops divide by the band width in 16 bits
// (the wave kinds here with one wave, the others with several below).
TEST_F(KindsTest, BandsAreExactForEverySumAndWidth) {
    const int widths[] = {1, 2, 3, 5, 7, 100, 255, 256, 257, 1000, 2049, 4095, 12000, 14048, 16384, 32767};
    for (int kind : {1, 4, 6, 7, 8, 15}) {
        for (int bandWidth : widths) {
            Screen(2048, 3, 0);
            WithCaches();
            for (int x = 0; x < 2048; x++) columns[x] = (int16_t)(x * 8); // 0 ... 16376
            rows = {0, 16383, 8000, 0};
            RenderState.rowSums = rows.data();
            for (int i = 0; i < 2048; i++) wave[i] = (int16_t)((i * 8) % 16384);
            RenderState.imageKind = (int16_t)kind;
            RenderState.bandWidth = (int16_t)bandWidth;
            RenderState.shift = 6;
            RenderState.alternate = 1;
            RenderModel model = RenderModel::FromState();
            for (int y = 0; y < 3; y++)
                ASSERT_EQ(Row(y), model.Row(y)) << "kind " << kind << " band " << bandWidth << " row " << y;
        }
    }
}

} // namespace

namespace {

// The XOR kinds with every divisor the set-up draws, 1 to 12, against the
// model: the row loops divide the XOR term through a multiplier, and a
// divisor of 1 through none.
TEST_F(KindsTest, XorTermsAreExactForEveryDivisor) {
    std::mt19937 rng(5);
    for (int kind : {2, 5, 17}) {
        for (int divisor = 1; divisor <= 12; divisor++) {
            Screen(97, 4);
            WithCaches();
            Randomise(rng, kind);
            RenderState.xorDivisor = (int16_t)divisor;
            RenderState.warpEnabled = 0;
            RenderModel model = RenderModel::FromState();
            for (int y = 0; y < 4; y++)
                ASSERT_EQ(Row(y), model.Row(y)) << "kind " << kind << " divisor " << divisor << " row " << y;
        }
    }
}

} // namespace
