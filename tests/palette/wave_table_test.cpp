// The constant sine table and the random variants of the working wave table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "palette/palette.h"
#include "platform/kernel/random.h"
#include "reference.h"

namespace {

// One table entry and the value it must hold; the sine test and the triangle test both use it.
struct SineCase {
    int index;
    int value;
};

TEST(SineTable, DocumentedEntries) {
    const SineCase cases[] = {
        {0, 50},       {511, 16382}, {1023, 0},   {1535, -16382}, {2047, 0},
        {1967, -3980}, {79, 3981},   {943, 3981}, {1103, -3981},
    };
    for (const SineCase& c : cases) EXPECT_EQ(SineTable[c.index], c.value) << "entry " << c.index;
}

// The angle uses k + 1, so entry 511 sits exactly on the peak (512/2048 of a turn) and entry 1023
// on the zero crossing. Entry 1967 would round to -3981 but the table holds -3980, so both numbers
// are pinned and the general check is skipped for it.
TEST(SineTable, FollowsTheFormulaExceptAt1967) {
    int highest = 0, lowest = 0;
    for (int k = 0; k < WaveTableLength; k++) {
        double exact = 16382.0 * std::sin(2.0 * M_PI * (k + 1) / 2048.0);
        long nearest = std::lround(exact);
        if (k == 1967) {
            EXPECT_EQ(nearest, -3981);
            EXPECT_EQ(SineTable[k], -3980);
            continue;
        }
        EXPECT_EQ(SineTable[k], nearest) << "entry " << k;
        if (SineTable[k] > highest) highest = SineTable[k];
        if (SineTable[k] < lowest) lowest = SineTable[k];
    }
    EXPECT_EQ(highest, 16382);
    EXPECT_EQ(lowest, -16382);
}

// ---- an independent model of the variants, written from their rules -------

typedef std::vector<int> Table;

// One in-place pass from left to right. Entries 0 and 2047 are read but never written, so they
// stay fixed through any number of passes. The division truncates toward zero: 0, 0, 30, 0 becomes
// 0, 10, 13, 0.
void ModelSmooth(Table& t) {
    Table before = t;
    for (int j = 1; j <= 2046; j++) t[j] = (t[j - 1] + before[j] + before[j + 1]) / 3; // t[j-1] is already new
}

// Steps of 31 do not divide 16383 evenly, so each turning point is clamped: entry 528 is 16368,
// the next sum 16399 becomes 16383, and entry 530 falls to 16352.
Table ModelTriangle() {
    Table t(2048);
    int value = 0, step = 31;
    for (int i = 0; i < 2048; i++) {
        t[i] = value;
        value += step;
        if (value >= 16383) {
            value = 16383;
            step = -step;
        } else if (value <= -16383) {
            value = -16383;
            step = -step;
        }
    }
    return t;
}

// The values also index `seen` in the last test. They are not the raw draw: 2, 3 and 4 all mean
// SINE.
enum Variant { TRIANGLE = 0, STAIRCASE = 1, SINE = 2 };

// Builds the variant a generator in `lcg` would build; returns which it was.
Variant ModelGenerate(Lcg& lcg, int coarse, Table& t) {
    int choice = lcg.Draw() % 5;
    if (choice == 1) {
        t.assign(2048, 0);
        int level = 0;
        for (int i = 0; i < 2048; i++) {
            // A new level starts at 0, 60, ... 2040. The sign is drawn before the magnitude;
            // swapping the two draws would give other levels from the same seed.
            if (i % 60 == 0) {
                int sign = lcg.Draw() % 2 == 0 ? 1 : -1;
                level = sign * (lcg.Draw() % 16383);
            }
            t[i] = level;
        }
        // This must come before the smoothing, which spreads the value of entry 0 into its
        // neighbours.
        t[0] = t[2047];
        for (int pass = 0; pass < 110; pass++) ModelSmooth(t);
        return STAIRCASE;
    }
    if (choice == 0)
        t = ModelTriangle();
    else
        t.assign(SineTable, SineTable + 2048);
    if (coarse) {
        // Both counts, 32 to 116 bumps and 48 to 95 passes, are drawn before the first bump, and
        // each bump draws its position before its height.
        int bumps = lcg.Draw() % 85 + 32;
        int passes = lcg.Draw() % 48 + 48;
        for (int b = 0; b < bumps; b++) {
            // The centre lies in 4 to 2043, so the three entries written stay within 3 to 2044.
            int p = lcg.Draw() % 2040 + 4;
            int v = lcg.Draw() % 16383;
            t[p - 1] = t[p] = t[p + 1] = v;
        }
        for (int pass = 0; pass < passes; pass++) ModelSmooth(t);
    }
    return choice == 0 ? TRIANGLE : SINE;
}

// Points the global WaveTable at the fixture's own array for each test and puts the old pointer
// back afterwards.
class WaveTableVariants : public ::testing::Test {
protected:
    void SetUp() override {
        savedTable = WaveTable;
        WaveTable = table;
        for (int i = 0; i < 2048; i++) table[i] = (int16_t)(7777 - i); // anything a rebuild must overwrite
    }
    void TearDown() override { WaveTable = savedTable; }
    Table Current() const { return Table(table, table + 2048); }

    int16_t table[2048];
    int16_t* savedTable = 0;
};

TEST_F(WaveTableVariants, TriangleReadsItsDocumentedEntries) {
    RandomSeed(SeedWithFirstDraw(5, 0));
    // The starting state is read back from the generator, so the test does not depend on how
    // RandomSeed turns a seed into a state.
    uint32_t before = RandomState();
    WaveTableGenerate(0);
    const SineCase cases[] = {
        {0, 0}, {1, 31}, {2, 62}, {528, 16368}, {529, 16383}, {530, 16352}, {1586, -16383}, {2047, -2092},
    };
    for (const SineCase& c : cases) EXPECT_EQ(table[c.index], c.value) << "entry " << c.index;
    // Without bumps the triangle costs exactly the variant draw.
    EXPECT_EQ(RandomState(), (Lcg{before}).After(1));
}

TEST_F(WaveTableVariants, StaircaseEndsHoldTheLastLevelAndNeverGetBumps) {
    for (int coarse = 0; coarse <= 1; coarse++) {
        uint16_t seed = SeedWithFirstDraw(5, 1);
        RandomSeed(seed);
        Lcg lcg{RandomState()};
        WaveTableGenerate((int16_t)coarse);

        lcg.Draw(); // the variant
        // Only the last level matters here: entry 2047 keeps it and entry 0 is overwritten with
        // it.
        int last = 0;
        for (int level = 0; level < 35; level++) { // 34 full levels and the 8-entry one
            int sign = lcg.Draw() % 2 == 0 ? 1 : -1;
            last = sign * (lcg.Draw() % 16383);
        }
        EXPECT_EQ(table[0], last) << "coarse " << coarse;
        EXPECT_EQ(table[2047], last) << "coarse " << coarse;
        // 1 + 35 * 2 draws and not one more, whatever `coarse` says.
        EXPECT_EQ(RandomState(), lcg.state) << "coarse " << coarse;
    }
}

TEST_F(WaveTableVariants, SineCopyWithoutBumpsIsTheSineTable) {
    // A first draw of 3 stands for the sine choices 2, 3 and 4.
    RandomSeed(SeedWithFirstDraw(5, 3));
    WaveTableGenerate(0);
    for (int i = 0; i < 2048; i++) ASSERT_EQ(table[i], SineTable[i]) << "entry " << i;
}

// Every variant, with and without bumps, from many seeds: the table and the
// generator's state match the model; ends are never moved by bumps or
// smoothing; no magnitude passes 16383.
TEST_F(WaveTableVariants, MatchTheModelFromManySeeds) {
    int seen[3][2] = {};
    for (uint32_t seed = 0; seed < 240; seed++) {
        for (int coarse = 0; coarse <= 1; coarse++) {
            // The largest value is 239 * 271 + 13 = 64782, so the cast loses nothing and all 240
            // seeds differ.
            RandomSeed((uint16_t)(seed * 271u + 13u));
            // The model draws from its own copy of the state, so running it first leaves the
            // program's generator untouched.
            Lcg lcg{RandomState()};
            Table model;
            Variant variant = ModelGenerate(lcg, coarse, model);
            WaveTableGenerate((int16_t)coarse);
            seen[variant][coarse]++;

            ASSERT_EQ(Current(), model) << "seed " << seed << " coarse " << coarse;
            ASSERT_EQ(RandomState(), lcg.state) << "seed " << seed << " coarse " << coarse;
            for (int i = 0; i < 2048; i++) ASSERT_LE(std::abs(table[i]), 16383) << "entry " << i;
            if (variant == SINE) {
                EXPECT_EQ(table[0], 50);
                EXPECT_EQ(table[2047], 0);
            } else if (variant == TRIANGLE) {
                EXPECT_EQ(table[0], 0);
                EXPECT_EQ(table[2047], -2092);
            }
        }
    }
    // Without this check, a variant that no seed selected would pass unnoticed.
    for (int v = 0; v < 3; v++)
        for (int coarse = 0; coarse <= 1; coarse++)
            EXPECT_GT(seen[v][coarse], 0) << "variant " << v << " coarse " << coarse << " never came up";
}

} // namespace
