// The palette engine's record: creation and destruction, failures, the mode
// choice, and the synthesis of channels with the fade envelope and the ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/kernel/random.h"
#include "reference.h"
#include "support/harness.h"
#include "support/saver_records.h"

namespace {

// Fixture for the tests below: a fresh platform, a fixed clock and a screen device context, but no
// engine. A test calls Create itself, after it has seeded the random generator or limited
// allocations as it needs.
class PaletteEngine : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SaverRecordsAsAtStart(); // the remembered effect as at program start
        // Creation stamps nextStep with the current clock, which is where the 1000 in the creation
        // test comes from.
        HeadlessSetClock(1000);
        dc = GetDC(0);
        ASSERT_NE(dc, 0);
    }
    // The engine goes before the device context, because destroying it selects the previous
    // palette back into that context. The allocation limit is lifted last, so a test that refused
    // memory does not affect the next one.
    void TearDown() override {
        if (state) PaletteDestroy(state);
        state = 0;
        if (dc) ReleaseDC(0, dc);
        PlatformFailAllocationsAfter(-1);
        PlatformTest::TearDown();
    }
    // Overwrites state without looking at it, so a test that creates twice must destroy the first
    // engine in between. A failed ASSERT leaves only this helper, not the test that called it.
    void Create() {
        state = PaletteCreate(dc);
        ASSERT_NE(state, nullptr);
    }
    // The palette currently selected into dc (selecting it again changes nothing).
    HPALETTE Selected() {
        HPALETTE stock = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
        // SelectPalette returns the handle it replaces, so the stock palette goes in for a moment
        // just to read that handle.
        HPALETTE was = SelectPalette(dc, stock, FALSE);
        SelectPalette(dc, was, FALSE);
        return was;
    }
    // A wave table the generation must not rebuild: drawing in progress.
    void HoldWaveTable(int16_t (*value)(int i)) {
        // Needs a created engine, since both the table and the record are written. With
        // imageInProgress set, PaletteGenerate samples this table as it stands and spends no draws
        // on building one, so its first draw is already a channel parameter.
        for (int i = 0; i < WaveTableLength; i++) WaveTable[i] = value(i);
        state->imageInProgress = 1;
    }

    // Held by the fixture and released in TearDown. A test that restarts the platform releases it
    // first and stores a new one here.
    HDC dc = 0;
    // Null means there is no engine to destroy, so a test that calls PaletteDestroy itself must
    // clear this or TearDown would destroy the record twice.
    PaletteState* state = 0;
};

// Scatters values over -16383 to 16383, so neighbouring entries differ and a wrong index shows up.
// Entry 0 is -16383 and entry 1 is 7919 - 16383 = -8464.
int16_t Pattern(int i) { return (int16_t)(((i * 7919) % 32767) - 16383); }
// The sign alternates but the magnitude is constant: 16383 >> 6 = 255, so each sample is full
// whatever the frequency and phase.
int16_t Full(int i) { return (int16_t)(i % 2 ? -16383 : 16383); }

TEST_F(PaletteEngine, CreateSetsUpTheRecordAndRealisesTheReservedPalette) {
    EXPECT_EQ(currentEffect, 4);
    HPALETTE stock = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    RandomSeed(4321);
    // A test-side copy of the generator, started from the state the engine is about to use.
    // Drawing from both in the same order predicts the engine's choices, and equal end states show
    // that it made the same number of draws.
    Lcg lcg{RandomState()};
    Create();

    ASSERT_NE(WaveTable, nullptr);
    for (int i = 0; i < WaveTableLength; i++) ASSERT_EQ(WaveTable[i], 0) << "entry " << i;

    ASSERT_NE(state->logPalette, nullptr);
    EXPECT_EQ(state->logPalette->palVersion, 0x300);
    EXPECT_EQ(state->logPalette->palNumEntries, 235);
    const PALETTEENTRY* entries = state->logPalette->palPalEntry;
    for (int e = 0; e < PaletteEntries; e++) {
        EXPECT_EQ(entries[e].peFlags, PC_RESERVED) << "entry " << e;
        EXPECT_EQ(entries[e].peRed | entries[e].peGreen | entries[e].peBlue, 0) << "entry " << e;
    }

    // This draw also advances the model by one, which the state comparison on the next line relies
    // on.
    EXPECT_EQ(state->randomEvents, lcg.Draw() % 2);
    EXPECT_EQ(RandomState(), lcg.state); // the only draw
    EXPECT_EQ(state->canAnimate, 1);
    EXPECT_EQ(state->noPaletteDevice, 0);
    EXPECT_EQ(state->deviceContext, dc);
    EXPECT_EQ(state->renewalInterval, 15000);
    EXPECT_EQ(state->imageInProgress, 0);
    EXPECT_EQ(state->shifted, 1);
    EXPECT_EQ(state->applyFade, 0);
    EXPECT_EQ(state->applyRamp, 0);
    EXPECT_EQ(state->coarseWaves, 0);
    EXPECT_EQ(state->nextStep, 1000u);
    EXPECT_EQ(state->nextRenewal, 0u);
    EXPECT_EQ(state->rotating, 0);
    EXPECT_EQ(state->crossFading, 0);
    EXPECT_EQ(state->rampBase, 0.5f);
    EXPECT_EQ(state->rampSpan, 0.4f);
    for (int c = 0; c < 3; c++)
        for (int e = 0; e < PaletteEntries; e++) ASSERT_EQ(state->channels[c][e], 0);

    ASSERT_NE(paletteHandle, 0);
    EXPECT_EQ(previousPalette, stock);
    EXPECT_EQ(Selected(), paletteHandle);
    // With no buffer given, GetPaletteEntries returns the number of entries in the palette.
    EXPECT_EQ(GetPaletteEntries(paletteHandle, 0, 0, 0), 235);
    // Realised in the foreground: the 235 reserved entries take the free
    // system entries from 10 up.
    for (int e = 0; e < PaletteEntries; e++) ASSERT_EQ(PaletteSystemIndex(paletteHandle, e), 10 + e) << "entry " << e;
}

// A display mode to start the platform in, and the flag the engine should then record.
struct ModeCase {
    int mode;
    int noPaletteDevice;
};

TEST_F(PaletteEngine, NoPaletteDeviceBelowEightBitsPerPixel) {
    const ModeCase cases[] = {{DISPLAY_MODE_8, 0}, {DISPLAY_MODE_24, 0}, {DISPLAY_MODE_4, 1}};
    for (const ModeCase& c : cases) {
        // The context belongs to the running platform, so it is given back before the restart and
        // fetched anew afterwards.
        ReleaseDC(0, dc);
        StartPlatform(640, 480, c.mode);
        dc = GetDC(0);
        ASSERT_NE(dc, 0);
        Create();
        EXPECT_EQ(state->noPaletteDevice, c.noPaletteDevice) << "mode " << c.mode;
        // Each round must end without an engine, because the next one restarts the platform and
        // creates another.
        EXPECT_EQ(PaletteDestroy(state), 1);
        state = 0;
    }
}

TEST_F(PaletteEngine, DestroyRestoresThePreviousPaletteAndFreesTheTable) {
    HPALETTE stock = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    Create();
    // Keeps the handle so that the deleted object can still be asked about after the engine is
    // gone.
    HPALETTE ours = paletteHandle;
    // Dirties the table, so that the second creation below would show old contents if the new
    // block were not cleared.
    for (int i = 0; i < WaveTableLength; i++) WaveTable[i] = 1234;

    EXPECT_EQ(PaletteDestroy(state), 1);
    state = 0;
    EXPECT_EQ(WaveTable, nullptr);
    EXPECT_EQ(waveTableBlock, 0);
    EXPECT_EQ(Selected(), stock);
    EXPECT_EQ(GetPaletteEntries(ours, 0, 0, 0), 0u) << "the palette object is deleted";

    // The next engine starts with a fresh, zero-filled table.
    Create();
    ASSERT_NE(WaveTable, nullptr);
    for (int i = 0; i < WaveTableLength; i++) ASSERT_EQ(WaveTable[i], 0) << "entry " << i;
}

// The engine takes three blocks (table, record, logical palette); whichever
// fails, nothing is left allocated or selected, and a later attempt works.
TEST_F(PaletteEngine, CreateFailsCleanlyWhenMemoryRunsOut) {
    HPALETTE stock = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    // The number is how many allocations succeed before one is refused: 0 refuses the table, 1 the
    // record and 2 the logical palette.
    for (int successes = 0; successes < 3; successes++) {
        PlatformFailAllocationsAfter(successes);
        EXPECT_EQ(PaletteCreate(dc), nullptr) << successes << " allocations allowed";
        EXPECT_EQ(WaveTable, nullptr);
        EXPECT_EQ(waveTableBlock, 0);
        EXPECT_EQ(paletteHandle, 0);
        EXPECT_EQ(Selected(), stock);
    }
    // Exactly three are allowed, so creation would fail here if it needed a fourth block.
    PlatformFailAllocationsAfter(3);
    Create();
    EXPECT_EQ(Selected(), paletteHandle);
}

TEST_F(PaletteEngine, CreateFailsWithoutADeviceContext) {
    // One null handle and one nonzero value that did not come from GetDC, so a plain null check is
    // not enough to pass.
    const HDC bad[] = {0, (HDC)0x7FF0};
    for (HDC b : bad) {
        EXPECT_EQ(PaletteCreate(b), nullptr) << "dc " << b;
        EXPECT_EQ(WaveTable, nullptr);
        EXPECT_EQ(paletteHandle, 0);
    }
    Create(); // the blocks of the failed attempts were given back
}

// ---- mode choice ---------------------------------------------------------

// What a choice must give, from the rules: -1 where the draw decides.
struct EffectCase {
    int effect;
    int ramp;
    int fade;
    int coarse;
};

// The mode as predicted from the draws.
struct Mode {
    int ramp, fade, coarse;
    // Signed step for each channel: 1 when unshifted, otherwise 1 to 3 in either direction.
    int drift[3];
};

// Repeats the engine's draws in order: the coarse flag, then the ramp and perhaps the fade for a
// random effect, then sign and size for each channel when shifted. Effect 2 unshifted takes one
// draw; effect 4 shifted takes eight or nine.
Mode PredictMode(Lcg& lcg, int effect, int shifted) {
    // The coarse flag is drawn even for effects 2 and 3, which then overwrite it. Leaving the draw
    // out would put the later ones out of step.
    Mode m = {0, 0, lcg.Draw() % 2, {0, 0, 0}};
    if (effect == 0)
        m.ramp = 1;
    else if (effect == 1)
        m.fade = 1;
    else if (effect == 2)
        m.coarse = 0;
    else if (effect == 3)
        m.coarse = 1;
    else {
        // The fade is drawn only when the ramp missed, so the two are never on together and the
        // fade's chance is 5/6 * 1/6 = 5/36.
        m.ramp = lcg.Draw() % 6 == 1;
        if (!m.ramp) m.fade = lcg.Draw() % 6 == 1;
    }
    for (int c = 0; c < 3; c++) {
        if (!shifted) {
            m.drift[c] = 1;
            continue;
        }
        // The sign is drawn in its own statement before the size, because C++ does not fix the
        // order of two calls within one product. An even draw followed by 5 gives 5 % 3 + 1 = 3,
        // so a drift of 3.
        int sign = lcg.Draw() % 2 == 0 ? 1 : -1;
        m.drift[c] = sign * (lcg.Draw() % 3 + 1);
    }
    return m;
}

TEST_F(PaletteEngine, ModeFollowsTheEffect) {
    // Effects 9 and -7 stand for values outside the list, which behave like the random effect 4.
    // The value -1 is left out because it asks for the remembered effect.
    const EffectCase cases[] = {
        {0, 1, 0, -1}, {1, 0, 1, -1}, {2, 0, 0, 0}, {3, 0, 0, 1}, {4, -1, -1, -1}, {9, -1, -1, -1}, {-7, -1, -1, -1},
    };
    Create();
    for (const EffectCase& c : cases) {
        // Counted over both shifted settings, so each effect collects 2 * 300 = 600 choices.
        int coarseSeen[2] = {}, rampSeen = 0, fadeSeen = 0;
        for (int shifted = 0; shifted <= 1; shifted++) {
            for (uint32_t seed = 0; seed < 300; seed++) {
                // The product wraps at 16 bits, but an odd multiplier keeps the 300 seeds
                // distinct.
                RandomSeed((uint16_t)(seed * 613u + 1u));
                Lcg lcg{RandomState()};
                Mode m = PredictMode(lcg, c.effect, shifted);
                PaletteChooseMode(state, (int16_t)c.effect, (int16_t)shifted);
                SCOPED_TRACE(testing::Message() << "effect " << c.effect << " seed " << seed);
                ASSERT_EQ(state->applyRamp, m.ramp);
                ASSERT_EQ(state->applyFade, m.fade);
                ASSERT_EQ(state->coarseWaves, m.coarse);
                ASSERT_EQ(state->shifted, shifted);
                for (int k = 0; k < 3; k++) ASSERT_EQ(state->drift[k], m.drift[k]);
                ASSERT_EQ(RandomState(), lcg.state);
                // The effect is remembered as given, even when it is outside the list.
                ASSERT_EQ(currentEffect, c.effect);

                if (c.ramp >= 0) {
                    ASSERT_EQ(state->applyRamp, c.ramp);
                }
                if (c.fade >= 0) {
                    ASSERT_EQ(state->applyFade, c.fade);
                }
                if (c.coarse >= 0) {
                    ASSERT_EQ(state->coarseWaves, c.coarse);
                }
                ASSERT_FALSE(state->applyRamp && state->applyFade);
                // Usable as an index because the flag was just matched with a prediction of 0 or
                // 1.
                coarseSeen[state->coarseWaves]++;
                rampSeen += state->applyRamp;
                fadeSeen += state->applyFade;
            }
        }
        if (c.coarse < 0) {
            EXPECT_GT(coarseSeen[0], 0) << "effect " << c.effect;
            EXPECT_GT(coarseSeen[1], 0) << "effect " << c.effect;
        }
        if (c.ramp < 0) {
            // "Random": ramp 1 in 6, fade 5 in 36 of 600 choices.
            EXPECT_GT(rampSeen, 50) << "effect " << c.effect;
            // About 100 ramps and 83 fades are expected. The seeds are fixed, so the counts repeat
            // from run to run and the wide bounds need only cover this one set.
            EXPECT_LT(rampSeen, 150) << "effect " << c.effect;
            EXPECT_GT(fadeSeen, 40) << "effect " << c.effect;
            EXPECT_LT(fadeSeen, 130) << "effect " << c.effect;
        }
    }
}

TEST_F(PaletteEngine, RememberedEffectIsRandomUntilOneIsGiven) {
    Create();
    RandomSeed(99);
    Lcg lcg{RandomState()};
    // The value -1 falls back on currentEffect, which SetUp reset to 4, so the prediction is made
    // for effect 4.
    Mode m = PredictMode(lcg, 4, 0);
    PaletteChooseMode(state, -1, 0);
    EXPECT_EQ(currentEffect, 4);
    EXPECT_EQ(RandomState(), lcg.state);
    EXPECT_EQ(state->applyRamp, m.ramp);
    EXPECT_EQ(state->applyFade, m.fade);

    // Passing a real effect stores it, and the calls with -1 that follow must keep using it.
    PaletteChooseMode(state, 3, 0);
    for (int i = 0; i < 20; i++) {
        // Copied afresh each round, because the engine's generator runs on from one choice to the
        // next.
        Lcg again{RandomState()};
        PaletteChooseMode(state, -1, 0);
        EXPECT_EQ(currentEffect, 3);
        EXPECT_EQ(state->coarseWaves, 1);
        EXPECT_EQ(RandomState(), again.After(1)); // "Coarse" draws only the coarse flag
    }
}

TEST_F(PaletteEngine, DriftsAreOneUnshiftedAndNeverZeroShifted) {
    Create();
    // Indexed by drift + 3: slot 0 counts -3, slot 3 counts the forbidden zero and slot 6 counts
    // 3.
    int seen[7] = {};
    for (uint32_t seed = 0; seed < 200; seed++) {
        RandomSeed((uint16_t)seed);
        PaletteChooseMode(state, 2, 0);
        for (int c = 0; c < 3; c++) ASSERT_EQ(state->drift[c], 1);
        PaletteChooseMode(state, 2, 1);
        for (int c = 0; c < 3; c++) {
            // Both bounds are asserted before the drift is used as an index, which keeps the slot
            // within 0 to 6.
            ASSERT_GE(std::abs(state->drift[c]), 1);
            ASSERT_LE(std::abs(state->drift[c]), 3);
            seen[state->drift[c] + 3]++;
        }
    }
    EXPECT_EQ(seen[3], 0);
    for (int d : {-3, -2, -1, 1, 2, 3}) EXPECT_GT(seen[d + 3], 0) << "drift " << d;
}

// ---- synthesis -----------------------------------------------------------

struct Parameters {
    // Table steps from one palette entry to the next, so a higher value repeats the wave more
    // often.
    int frequency[3];
    // Table position of entry 0, from 0 to 234.
    int phase[3];
    int envelope;
};

// Seven draws in the engine's order: frequency and phase for each channel, then one shared
// envelope frequency. A spread of 7 gives frequencies 2 to 8; the envelope lies between 5 and 19.
Parameters PredictParameters(Lcg& lcg, int spread) {
    Parameters p;
    for (int c = 0; c < 3; c++) {
        p.frequency[c] = lcg.Draw() % spread + 2;
        p.phase[c] = lcg.Draw() % 235;
    }
    p.envelope = lcg.Draw() % 15 + 5;
    return p;
}

// Reads the live WaveTable, so it is valid only while the table is the one the generation used.
// The index wraps: frequency 8, phase 234 and entry 234 give 2106 % 2048 = 58. The shift brings a
// magnitude of up to 16383 down to 0 to 255.
int PlainSample(const Parameters& p, int c, int n) {
    return std::abs((int)WaveTable[(n * p.frequency[c] + p.phase[c]) % 2048]) >> 6;
}

TEST_F(PaletteEngine, GenerationDuringDrawingSamplesTheHeldTable) {
    Create();
    HoldWaveTable(Pattern);
    PaletteSetSpread(state, 7);
    state->renewalInterval = 20000;
    HeadlessSetClock(5000);

    for (uint32_t seed = 0; seed < 40; seed++) {
        RandomSeed((uint16_t)(seed * 1009u + 3u));
        Lcg lcg{RandomState()};
        Parameters p = PredictParameters(lcg, 7);
        PaletteGenerate(state);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        EXPECT_EQ(RandomState(), lcg.state);
        // The clock at 5000 plus the interval of 20000.
        EXPECT_EQ(state->nextRenewal, 25000u);
        EXPECT_EQ(state->envelopeFrequency, p.envelope);
        for (int c = 0; c < 3; c++) {
            ASSERT_EQ(state->frequency[c], p.frequency[c]);
            ASSERT_EQ(state->phase[c], p.phase[c]);
            ASSERT_GE(state->frequency[c], 2);
            ASSERT_LE(state->frequency[c], 8);
            // The count stands at 235 after each of the 40 rounds, so every generation starts its
            // sampling again from entry 0.
            ASSERT_EQ(state->sampleIndex[c], 235);
            for (int e = 0; e < PaletteEntries; e++)
                ASSERT_EQ(state->channels[c][e], PlainSample(p, c, e)) << "channel " << c << " entry " << e;
        }
        EXPECT_EQ(state->rotating, 0);
    }
    // The held table must come through all those generations unchanged.
    for (int i = 0; i < WaveTableLength; i++) ASSERT_EQ(WaveTable[i], Pattern(i)) << "entry " << i;

    // The renewal time is a wrapping 32-bit sum.
    HeadlessSetClock(0xFFFFF000u);
    PaletteGenerate(state);
    // The clock stands 4096 below the 32-bit limit, so adding 20000 wraps to 15904.
    EXPECT_EQ(state->nextRenewal, (uint32_t)(0xFFFFF000u + 20000u));
}

TEST_F(PaletteEngine, GenerationBetweenImagesBuildsTheTableFirst) {
    Create();
    PaletteSetSpread(state, 5);
    // A sine copy (first draw) without bumps; the channel draws come after.
    RandomSeed(SeedWithFirstDraw(5, 4));
    Lcg lcg{RandomState()};
    // Building the table uses up this one draw, so the model skips it before predicting the
    // channel parameters.
    lcg.Draw();
    Parameters p = PredictParameters(lcg, 5);
    PaletteGenerate(state);
    for (int i = 0; i < WaveTableLength; i++) ASSERT_EQ(WaveTable[i], SineTable[i]) << "entry " << i;
    EXPECT_EQ(RandomState(), lcg.state);
    for (int c = 0; c < 3; c++)
        for (int e = 0; e < PaletteEntries; e++) ASSERT_EQ(state->channels[c][e], PlainSample(p, c, e));
}

TEST_F(PaletteEngine, FadeEnvelopeComesFromTheSineAndStaysAtMost127) {
    Create();
    HoldWaveTable(Full); // every plain sample is 255
    PaletteSetSpread(state, 7);
    // Set directly rather than through PaletteChooseMode, which would make draws of its own and
    // might pick another mode.
    state->applyFade = 1;
    // The reciprocal is rounded to single precision before it is widened, because the last bits
    // can decide which way a truncated product falls.
    const double scale = (double)(float)(1.0 / 32766.0);
    int highest = 0;
    for (uint32_t seed = 0; seed < 30; seed++) {
        RandomSeed((uint16_t)(seed * 31u + 7u));
        Lcg lcg{RandomState()};
        Parameters p = PredictParameters(lcg, 7);
        PaletteGenerate(state);
        for (int c = 0; c < 3; c++) {
            for (int e = 0; e < PaletteEntries; e++) {
                // The envelope is read from SineTable, not from the held wave table, and starts at
                // position 0 for all three channels.
                double g = std::abs((int)SineTable[(p.envelope * e) % 2048]) * scale;
                // A sine value of 16383 scales to about 0.5, and 255 * 0.5 = 127.5 is cut to 127.
                int expected = (int)(255.0 * g);
                ASSERT_EQ(state->channels[c][e], expected) << "seed " << seed << " channel " << c << " entry " << e;
                ASSERT_LE(state->channels[c][e], 127);
                if (state->channels[c][e] > highest) highest = state->channels[c][e];
            }
        }
    }
    // Shows that the limit is actually reached, so the bound above is not met merely by dark
    // output.
    EXPECT_EQ(highest, 127);
}

// The ramp as its rule reads: d stored in single precision, v kept double.
void ModelRamp(BYTE channels[3][PaletteEntries], float d) {
    double v = 1.0;
    for (int e = 0; e < PaletteEntries; e++) {
        // The entry that finds v at or below the threshold keeps its full sample and restarts the
        // ramp. With d = 0.84, v is about 0.00111 at entry 39 and 0.00094 at entry 40, so entry 40
        // is full again.
        if (v > (double)0.001f) {
            // Each entry scales its own sample and is cut toward zero, so no rounding carries over
            // to the next entry.
            for (int c = 0; c < 3; c++) channels[c][e] = (BYTE)(int)(channels[c][e] * v);
        } else {
            v = 1.0;
        }
        // Runs after a restart too, so the entry following a full one is already scaled by d.
        v *= d;
    }
}

TEST_F(PaletteEngine, RampRestartsEveryFortyEntriesAtFactorPoint84) {
    Create();
    HoldWaveTable(Full);
    PaletteSetSpread(state, 3);
    // A span of 0 cancels the draw, so the factor is 0.84 for any seed.
    PaletteSetFade(state, 0.84f, 0.0f);
    state->applyRamp = 1;
    RandomSeed(77);
    PaletteGenerate(state);
    EXPECT_EQ(state->rotating, 1);

    for (int c = 0; c < 3; c++) {
        for (int e = 0; e < PaletteEntries; e++) {
            bool full = e % 40 == 0 && e <= 200;
            EXPECT_EQ(state->channels[c][e] == 255, full) << "channel " << c << " entry " << e;
        }
        // By hand: 255 * 0.84 = 214.2, 255 * 0.84^2 = 179.9, 255 * 0.84^3 = 151.1.
        const int hand[][2] = {{1, 214}, {2, 179}, {3, 151}, {41, 214}, {42, 179}, {201, 214}, {234, 0}};
        // Entries 41 and 201 come one step after a restart and repeat the 214. Entry 234 is 34
        // steps past entry 200, where 255 * 0.84^34 is about 0.7 and is cut to 0.
        for (const auto& h : hand) EXPECT_EQ(state->channels[c][h[0]], h[1]) << "channel " << c << " entry " << h[0];
    }
}

TEST_F(PaletteEngine, RampFactorFromTheDrawMatchesItsRule) {
    struct Coefficients {
        float base, span;
    };
    const Coefficients cases[] = {{0.84f, 0.15f}, {0.5f, 0.4f}, {0.98f, 0.0f}};
    Create();
    HoldWaveTable(Pattern);
    PaletteSetSpread(state, 7);
    state->applyRamp = 1;
    for (const Coefficients& k : cases) {
        PaletteSetFade(state, k.base, k.span);
        for (uint32_t seed = 0; seed < 30; seed++) {
            RandomSeed((uint16_t)(seed * 4099u + 11u));
            Lcg lcg{RandomState()};
            Parameters p = PredictParameters(lcg, 7);
            // The ramp takes one more draw, after the seven channel parameters.
            int r = lcg.Draw();
            // The draw moves the factor up from base by a share of span. The sum is worked out in
            // double and narrowed to float only at the end, as the comparison is exact to the
            // byte.
            float d = (float)((double)r * (double)(float)(1.0 / 32767.0) * (double)k.span + (double)k.base);
            BYTE expected[3][PaletteEntries];
            for (int c = 0; c < 3; c++)
                for (int e = 0; e < PaletteEntries; e++) expected[c][e] = (BYTE)PlainSample(p, c, e);
            ModelRamp(expected, d);

            PaletteGenerate(state);
            EXPECT_EQ(RandomState(), lcg.state);
            ASSERT_EQ(memcmp(state->channels, expected, sizeof expected), 0) << "base " << k.base << " seed " << seed;
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(state->channels[c][0], PlainSample(p, c, 0)) << "entry 0 keeps its sample";
            if (k.base >= 0.98f) {
                // Above about 0.971 the factor never falls to 0.001 within the
                // 235 entries: no entry after 0 keeps its full sample.
                for (int e = 1; e < PaletteEntries; e++)
                    if (PlainSample(p, 0, e) > 0) {
                        // Samples of 0 are passed over because they cannot get smaller. Any other
                        // whole number times a factor below 1 loses at least 1 when cut.
                        ASSERT_LT(state->channels[0][e], PlainSample(p, 0, e)) << "entry " << e;
                    }
            }
        }
    }
}

// Two cases where the precision of the ramp shows in the result. With
// d = 0.84f (0.83999997377...) an entry of 25 becomes 25 * d = 20.9999993,
// so 20; a product rounded to single precision would give 21. With the d of
// the draw r = 62 (base 0.84, span 0.15), 0.84028381..., an entry of 74
// reaches entry 5 as 74 * d^5 = 31.0000006, so 31, but only when v is kept
// in double: a single-precision v lands just under 31.
TEST_F(PaletteEngine, RampFactorIsHeldInDoublePrecision) {
    struct PrecisionCase {
        int r;
        int sample;
        int entry;
        int expected;
    };
    // The second case shows that each entry scales the original sample: 25 * 0.84^2 = 17.64 gives
    // 17, while scaling the already cut 20 would give 16.
    const PrecisionCase cases[] = {{0, 25, 1, 20}, {0, 25, 2, 17}, {62, 74, 5, 31}};
    Create();
    PaletteSetSpread(state, 7);
    state->applyRamp = 1;
    for (const PrecisionCase& c : cases) {
        // Static so that the lambda can use it without a capture; only a lambda without captures
        // converts to the function pointer HoldWaveTable takes.
        static int sample;
        sample = c.sample;
        // The shift undoes the >> 6 of the sampling, so 74 is stored as 4736 and read back as 74.
        // A constant table also makes the drawn frequency and phase irrelevant.
        HoldWaveTable([](int) { return (int16_t)(sample << 6); });
        float d = (float)((double)c.r * (double)(float)(1.0 / 32767.0) * (double)0.15f + (double)0.84f);
        PaletteSetFade(state, d, 0.0f); // d whatever the draw
        PaletteGenerate(state);
        for (int ch = 0; ch < 3; ch++) {
            EXPECT_EQ(state->channels[ch][0], c.sample);
            EXPECT_EQ(state->channels[ch][c.entry], c.expected) << "r " << c.r << " entry " << c.entry;
        }
    }
}

// Once created, the engine never asks for memory again: with every
// allocation refused it still generates, renews and uploads for a minute.
TEST_F(PaletteEngine, RunsWithoutAllocatingAfterCreation) {
    // Seeded before Create, which makes a draw itself, so the whole run is repeatable.
    RandomSeed(2024);
    Create();
    PlatformFailAllocationsAfter(0);
    state->renewalInterval = 5000;
    PaletteChooseMode(state, 4, 1);
    PaletteSetSpread(state, 6);
    PaletteSetFade(state, 0.84f, 0.15f);
    PaletteGenerate(state);

    int renewals = 0;
    // A renewal is noticed by the change of this time, so the value set by the first generation is
    // the starting point.
    uint32_t lastRenewal = state->nextRenewal;
    for (DWORD now = 1001; now < 61000; now += 7) {
        HeadlessSetClock(now);
        // Switches every 3000 clock units, so the run covers ticks both with the wave table held
        // and with it free to be rebuilt.
        state->imageInProgress = (now / 3000) % 2;
        PaletteTick(state, 20);
        if (state->nextRenewal != lastRenewal) {
            renewals++;
            lastRenewal = state->nextRenewal;
        }
    }
    // An interval of 5000 fits twelve times into the 60000 units of the run, which leaves some
    // slack.
    EXPECT_GE(renewals, 10);
    ASSERT_NE(WaveTable, nullptr);
    Display* display = DisplayGet();
    int lit = 0;
    for (int e = 0; e < PaletteEntries; e++) {
        uint32_t xrgb =
            ((uint32_t)state->channels[0][e] << 16) | ((uint32_t)state->channels[1][e] << 8) | state->channels[2][e];
        // The palette's entries sit in the system palette from index 10 up, so the last upload
        // must match the channels entry by entry.
        ASSERT_EQ(display->systemPalette[10 + e], xrgb) << "entry " << e;
        lit += xrgb != 0;
    }
    // Without this, the comparison would also pass if the channels and the display were both
    // black.
    EXPECT_GT(lit, 0);
}

} // namespace
