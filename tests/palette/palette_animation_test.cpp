// Palette animation: when a step is due, renewal and cross-fade, rotation,
// drift, the random events and the upload to the display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/kernel/random.h"
#include "reference.h"
#include "support/harness.h"

namespace {

// Gives each test a running palette engine with a fixed clock, a fixed seed, a mode that drifts
// and no renewal pending. Tests then set fields of the state directly, run single steps with
// StepAt, and compare the channels, the palette object and the generator's state with their own
// prediction.
class PaletteAnimation : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Start();
    }
    void TearDown() override {
        Stop();
        PlatformTest::TearDown();
    }
    void Start() {
        // The clock and the seed are set before PaletteCreate because creation reads the clock for
        // its first step time and takes a draw. Setting them later would make the starting state
        // depend on what ran before.
        HeadlessSetClock(1000);
        dc = GetDC(0);
        ASSERT_NE(dc, 0);
        RandomSeed(555);
        state = PaletteCreate(dc);
        ASSERT_NE(state, nullptr);
        PaletteChooseMode(state, 2, 1); // no ramp: the first steps drift
        // The spread bounds the frequencies: each is a draw modulo 6 plus 2, so 2 to 7. The
        // renewal test below repeats this sum.
        PaletteSetSpread(state, 6);
        // Generation stores a new renewal time, so the override on the next line has to come after
        // it.
        PaletteGenerate(state);
        state->nextRenewal = 0xFFFFFFFFu; // never due unless a test says so
    }
    // The engine goes before the context because destroying it selects the previous palette back
    // into that context. The null checks let this run after a Start that failed halfway, and again
    // from TearDown after Restart.
    void Stop() {
        if (state) PaletteDestroy(state);
        state = 0;
        if (dc) ReleaseDC(0, dc);
        dc = 0;
    }
    // The old engine and context are given up before the platform starts again in another display
    // mode, so neither is carried over into the new one.
    void Restart(int mode) {
        Stop();
        StartPlatform(640, 480, mode);
        Start();
    }
    // Run one step at `now` through the tick.
    void StepAt(DWORD now) {
        HeadlessSetClock(now);
        // A step is due only when the count is strictly past the stored time, so one less than
        // `now` is enough. A `now` of 0 would wrap to 0xFFFFFFFF and never be due.
        state->nextStep = now - 1;
        PaletteTick(state, 10);
    }
    // Overwrites one channel with a known function of the entry number, so that a test can say
    // where each value moved.
    void Fill(int c, int (*value)(int e)) {
        for (int e = 0; e < PaletteEntries; e++) state->channels[c][e] = (BYTE)value(e);
    }
    // Checks that the palette object holds exactly the state's channels, with entries still marked
    // PC_RESERVED, which AnimatePalette needs in order to change them.
    void ExpectUploaded() {
        PALETTEENTRY entries[PaletteEntries];
        ASSERT_EQ(GetPaletteEntries(paletteHandle, 0, PaletteEntries, entries), 235u);
        for (int e = 0; e < PaletteEntries; e++) {
            ASSERT_EQ(entries[e].peRed, state->channels[0][e]) << "entry " << e;
            ASSERT_EQ(entries[e].peGreen, state->channels[1][e]) << "entry " << e;
            ASSERT_EQ(entries[e].peBlue, state->channels[2][e]) << "entry " << e;
            ASSERT_EQ(entries[e].peFlags, PC_RESERVED) << "entry " << e;
        }
    }

    HDC dc = 0;
    PaletteState* state = 0;
};

int Ascending(int e) { return e; }
int Descending(int e) { return 255 - e; }
// 37 has no factor in common with 256, so the 235 values are all different and a shift by the
// wrong distance cannot go unnoticed.
int Odd(int e) { return (e * 37 + 11) % 256; }

struct DueCase {
    DWORD now;
    DWORD nextStep;
    int due;
};

TEST_F(PaletteAnimation, TickRunsOnlyOnceTheCountIsPastTheStoredTime) {
    // The comparison is plain unsigned, without allowance for the counter wrapping: a count of 5
    // is not past 0xFFFFFFF0. Equal values are not due either.
    const DueCase cases[] = {
        {100, 100, 0},       {101, 100, 1}, {99, 100, 0}, {5, 0xFFFFFFF0u, 0}, {0xFFFFFFFFu, 0xFFFFFFFEu, 1},
        {0, 0xFFFFFFFFu, 0},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "now " << c.now << " next " << c.nextStep);
        // With random events on, a step that runs takes at least one draw, so an untouched
        // generator shows that nothing ran.
        state->randomEvents = 1;
        state->nextRenewal = c.now; // never past the count itself
        HeadlessSetClock(c.now);
        state->nextStep = c.nextStep;
        PALETTEENTRY before[PaletteEntries];
        GetPaletteEntries(paletteHandle, 0, PaletteEntries, before);
        BYTE channels[3][PaletteEntries];
        memcpy(channels, state->channels, sizeof channels);
        INT top, bottom;
        int changed;
        // Takes the changes pending so far, so that the second call reports only what the tick
        // caused.
        DisplayTakeChanges(&top, &bottom, &changed);
        Lcg lcg{RandomState()};

        PaletteTick(state, 10);

        PALETTEENTRY after[PaletteEntries];
        GetPaletteEntries(paletteHandle, 0, PaletteEntries, after);
        DisplayTakeChanges(&top, &bottom, &changed);
        if (!c.due) {
            EXPECT_EQ(RandomState(), lcg.state);
            EXPECT_EQ(memcmp(channels, state->channels, sizeof channels), 0);
            EXPECT_EQ(memcmp(before, after, sizeof before), 0);
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(state->nextStep, c.nextStep);
        } else {
            int event = lcg.Draw() % 1000;
            // Event 1 takes three further draws, one per channel; the other events take none
            // beyond the first.
            if (event == 1) lcg.state = lcg.After(3);
            EXPECT_EQ(RandomState(), lcg.state);
            // The sum wraps at 32 bits: for a count of 0xFFFFFFFF the next step is at 9.
            EXPECT_EQ(state->nextStep, (uint32_t)(c.now + 10u));
            ExpectUploaded();
            EXPECT_EQ(changed, 1);
        }
    }
}

TEST_F(PaletteAnimation, UploadReachesTheSystemPaletteFromEntry10) {
    StepAt(2000);
    Display* display = DisplayGet();
    for (int e = 0; e < PaletteEntries; e++) {
        uint32_t xrgb =
            ((uint32_t)state->channels[0][e] << 16) | ((uint32_t)state->channels[1][e] << 8) | state->channels[2][e];
        // The reserved entries sit behind the first ten system entries, so palette entry 0 is
        // system entry 10 and entry 234 is 244.
        ASSERT_EQ(display->systemPalette[10 + e], xrgb) << "entry " << e;
    }
    ExpectUploaded();
}

struct FadeCase {
    uint32_t step;
    int steps;
    uint32_t last;
};

// A fade with step s blends at 0, s, 2s and so on while the position is at most 255, which makes
// 255 / s + 1 steps. For s = 8 that is 31 + 1 = 32 with the last at 248; only 15 of these steps
// lands on 255 itself.
TEST_F(PaletteAnimation, CrossFadeTakesItsStepsAndEndsNearTheTarget) {
    // 8 and 15 as documented; the rest: positions 0, s, 2s, ... up to 255.
    const FadeCase cases[] = {{8, 32, 248},  {15, 18, 255}, {9, 29, 252},  {10, 26, 250},
                              {11, 24, 253}, {12, 22, 252}, {13, 20, 247}, {14, 19, 252}};
    for (const FadeCase& c : cases) {
        for (int e = 0; e < PaletteEntries; e++) {
            state->fadeFrom[0][e] = 0;
            state->fadeTo[0][e] = 255;
            state->fadeFrom[1][e] = 255;
            state->fadeTo[1][e] = 0;
            state->fadeFrom[2][e] = (BYTE)Odd(e);
            state->fadeTo[2][e] = (BYTE)Descending(e);
        }
        state->crossFading = 1;
        state->fadePosition = 0;
        state->fadeStep = c.step;
        // Rotation is switched on as well, to show that a running fade takes precedence and that
        // rotation starts only once it is over.
        state->rotating = 1;
        int steps = 0;
        uint32_t position = 0;
        // The limit of 100 turns a fade that never ends into a failed count instead of a hang.
        while (state->crossFading && steps < 100) {
            // Read before the tick, because the step blends at the current position and then moves
            // it on.
            position = state->fadePosition;
            int32_t index[3] = {state->sampleIndex[0], state->sampleIndex[1], state->sampleIndex[2]};
            StepAt(2000 + steps * 20);
            steps++;
            for (int ch = 0; ch < 3; ch++) {
                ASSERT_EQ(state->sampleIndex[ch], index[ch]) << "no channel is shifted during the fade";
                for (int e = 0; e < PaletteEntries; e++) {
                    // The weights add up to 255 but the sum is divided by 256, so a blend falls
                    // slightly short: 255 at full weight gives 65025 / 256 = 254.
                    uint32_t blend =
                        (state->fadeFrom[ch][e] * (255 - position) + state->fadeTo[ch][e] * position) / 256;
                    ASSERT_EQ(state->channels[ch][e], blend) << "step " << c.step << " position " << position;
                }
            }
        }
        EXPECT_EQ(steps, c.steps) << "step " << c.step;
        EXPECT_EQ(position, c.last) << "step " << c.step;
        EXPECT_EQ(state->channels[0][0], (255 * c.last) / 256) << "step " << c.step;
        if (c.step == 15) {
            EXPECT_EQ(state->channels[0][0], 254); // 255 ends as 254
        }
        // The next step rotates: the fade is over.
        BYTE first = state->channels[2][0];
        StepAt(5000);
        // Rotation moves entry 0 to the far end, which tells this step from another blend.
        EXPECT_EQ(state->channels[2][234], first);
    }
}

TEST_F(PaletteAnimation, FirstBlendDarkensSlightly) {
    for (int e = 0; e < PaletteEntries; e++)
        for (int c = 0; c < 3; c++) {
            // At position 0 the target has no weight, so only the loss from dividing shows: 255 *
            // 255 / 256 = 254 and 1 * 255 / 256 = 0.
            state->fadeFrom[c][e] = e % 2 ? 1 : 255;
            state->fadeTo[c][e] = 200;
        }
    state->crossFading = 1;
    state->fadePosition = 0;
    state->fadeStep = 8;
    StepAt(2000);
    for (int c = 0; c < 3; c++)
        for (int e = 0; e < PaletteEntries; e++) ASSERT_EQ(state->channels[c][e], e % 2 ? 0 : 254) << "entry " << e;
    EXPECT_EQ(state->fadePosition, 8u);
    EXPECT_EQ(state->crossFading, 1);
}

TEST_F(PaletteAnimation, RotationCarriesEntry0To234) {
    state->rotating = 1;
    Fill(0, Ascending);
    Fill(1, Descending);
    Fill(2, Odd);
    int (*const fills[3])(int) = {Ascending, Descending, Odd};
    // After k steps entry e holds what entry e + k held, wrapping at 235: with k = 3, entry 233
    // holds the former entry 1. Nothing is sampled anew, so the colours only go round.
    for (int k = 1; k <= 3; k++) {
        StepAt(2000 + k * 20);
        for (int c = 0; c < 3; c++)
            for (int e = 0; e < PaletteEntries; e++)
                ASSERT_EQ(state->channels[c][e], fills[c]((e + k) % 235)) << "step " << k << " entry " << e;
        ExpectUploaded();
    }
}

// A channel's next samples, as its rule reads, starting at sample n.
int SampleAt(const PaletteState* s, int c, int n) {
    // The index wraps at the table's 2048 entries, and the shift by 6 brings a magnitude of 16383
    // down to 255, which fits a channel byte.
    return std::abs((int)WaveTable[(n * s->frequency[c] + s->phase[c]) % 2048]) >> 6;
}

TEST_F(PaletteAnimation, DriftMovesAndSamplesInTheDocumentedOrder) {
    const int drifts[] = {3, -3, 1, -1, 2, -2};
    for (int d : drifts) {
        SCOPED_TRACE(testing::Message() << "drift " << d);
        Fill(0, Odd);
        state->drift[0] = d;
        state->sampleIndex[0] = 700;
        PaletteShiftChannel(state, 0);
        int m = std::abs(d);
        EXPECT_EQ(state->sampleIndex[0], 700 + m);
        for (int e = 0; e < PaletteEntries; e++) {
            // With drift 3, entries 0 to 231 take the value three places up, and 232, 233 and 234
            // get samples 700, 701 and 702. With drift -3, entries 3 to 234 take the value three
            // places down, and the new samples run backwards: entry 2 gets 700, entry 1 gets 701,
            // entry 0 gets 702.
            int expected;
            if (d > 0)
                expected = e < 235 - d ? Odd(e + d) : SampleAt(state, 0, 700 + (e - (235 - d)));
            else
                expected = e >= m ? Odd(e - m) : SampleAt(state, 0, 700 + (m - 1 - e));
            ASSERT_EQ(state->channels[0][e], expected) << "entry " << e;
        }
    }
}

TEST_F(PaletteAnimation, DriftStepShiftsEveryChannelByItsOwnDrift) {
    state->drift[0] = 3;
    state->drift[1] = -2;
    state->drift[2] = 1;
    Fill(0, Ascending);
    Fill(1, Descending);
    Fill(2, Odd);
    int32_t index[3] = {state->sampleIndex[0], state->sampleIndex[1], state->sampleIndex[2]};
    state->randomEvents = 0;
    Lcg lcg{RandomState()};
    StepAt(2000);
    EXPECT_EQ(RandomState(), lcg.state) << "drift draws nothing";
    EXPECT_EQ(state->channels[0][0], 3);
    // Entry 231 is the last to take a shifted value, the former entry 234; the three behind it are
    // new samples.
    EXPECT_EQ(state->channels[0][231], 234);
    // A negative drift moves values up: entry 2 now holds the former entry 0, and entry 234 the
    // former entry 232.
    EXPECT_EQ(state->channels[1][2], 255);
    EXPECT_EQ(state->channels[1][234], 255 - 232);
    EXPECT_EQ(state->channels[2][233], Odd(234));
    for (int c = 0; c < 3; c++) EXPECT_EQ(state->sampleIndex[c], index[c] + std::abs(state->drift[c]));
    ExpectUploaded();
}

TEST_F(PaletteAnimation, RenewalDuringDrawingKeepsTheWaveTable) {
    // A recognisable pattern, so that any rebuilding of the table shows.
    for (int i = 0; i < WaveTableLength; i++) WaveTable[i] = (int16_t)((i * 13) % 16000);
    PaletteChooseMode(state, 2, 0); // "Smooth", unshifted: one draw per mode choice
    Fill(0, Ascending);
    Fill(1, Descending);
    Fill(2, Odd);
    BYTE old[3][PaletteEntries];
    memcpy(old, state->channels, sizeof old);
    state->imageInProgress = 1;
    state->renewalInterval = 9000;
    state->randomEvents = 0;
    // One less than the time of the step below, so the renewal is due in it.
    state->nextRenewal = 1999;

    // Repeats the renewal's draws in their order: the mode choice, frequency and phase for each
    // channel, the envelope, then the fade step. Swapping any two would change the predicted
    // values even where the final generator state agreed.
    Lcg lcg{RandomState()};
    lcg.Draw(); // coarse flag
    int frequency[3], phase[3];
    for (int c = 0; c < 3; c++) {
        frequency[c] = lcg.Draw() % 6 + 2;
        phase[c] = lcg.Draw() % 235;
    }
    lcg.Draw(); // envelope
    // Gives 8 to 15, the range of steps the cross-fade test goes through.
    uint32_t fadeStep = (uint32_t)(lcg.Draw() % 8 + 8);

    StepAt(2000);
    EXPECT_EQ(RandomState(), lcg.state);
    for (int i = 0; i < WaveTableLength; i++) ASSERT_EQ(WaveTable[i], (i * 13) % 16000) << "entry " << i;
    EXPECT_EQ(memcmp(state->fadeFrom, old, sizeof old), 0);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(state->frequency[c], frequency[c]);
        EXPECT_EQ(state->phase[c], phase[c]);
        for (int e = 0; e < PaletteEntries; e++) {
            ASSERT_EQ(state->fadeTo[c][e], SampleAt(state, c, e)) << "channel " << c << " entry " << e;
            // The renewal and the first blend happen in the same step, so the old colours are
            // still shown, slightly darker: 234 * 255 >> 8 = 233.
            ASSERT_EQ(state->channels[c][e], (old[c][e] * 255) >> 8) << "the first blend, at position 0";
        }
    }
    EXPECT_EQ(state->crossFading, 1);
    EXPECT_EQ(state->fadeStep, fadeStep);
    EXPECT_EQ(state->fadePosition, fadeStep);
    EXPECT_EQ(state->nextRenewal, 11000u);
    ExpectUploaded();

    // Between images the same renewal rebuilds the table.
    state->imageInProgress = 0;
    state->nextRenewal = 2999;
    StepAt(3000);
    int same = 0;
    for (int i = 0; i < WaveTableLength; i++) same += WaveTable[i] == (i * 13) % 16000;
    // Chance matches with the old pattern are allowed; only a table that agrees in all 2048
    // entries counts as not rebuilt.
    EXPECT_LT(same, 2048);
}

TEST_F(PaletteAnimation, RandomEventsReverseDriftsOrMoveTheSamples) {
    // Event 0: every drift reverses, also during a cross-fade, which it
    // otherwise leaves alone.
    state->randomEvents = 1;
    state->drift[0] = 2;
    state->drift[1] = -3;
    state->drift[2] = 1;
    for (int e = 0; e < PaletteEntries; e++)
        for (int c = 0; c < 3; c++) {
            state->fadeFrom[c][e] = 100;
            state->fadeTo[c][e] = 200;
        }
    state->crossFading = 1;
    state->fadePosition = 64;
    state->fadeStep = 10;
    RandomSeed(SeedWithFirstDraw(1000, 0));
    StepAt(2000);
    EXPECT_EQ(state->drift[0], -2);
    EXPECT_EQ(state->drift[1], 3);
    EXPECT_EQ(state->drift[2], -1);
    // At position 64 the weights are 191 and 64: (19100 + 12800) >> 8 = 124. Event 0 must not
    // disturb this blend.
    EXPECT_EQ(state->channels[1][17], (100 * 191 + 200 * 64) >> 8);

    // Event 1: each channel's sample counter jumps to a draw modulo 2048.
    state->crossFading = 0;
    uint16_t seed = SeedWithFirstDraw(1000, 1);
    Lcg lcg{seed};
    lcg.Draw();
    int jump[3];
    for (int c = 0; c < 3; c++) jump[c] = lcg.Draw() % 2048;
    RandomSeed(seed);
    StepAt(3000);
    // The counters must equal the draws exactly, so no drift may be added to them after the jump
    // within the step.
    for (int c = 0; c < 3; c++) EXPECT_EQ(state->sampleIndex[c], jump[c]) << "channel " << c;
    EXPECT_EQ(RandomState(), lcg.state);
    EXPECT_EQ(state->drift[0], -2) << "event 1 keeps the drifts";

    // Without random events a step takes no draw at all.
    state->randomEvents = 0;
    // This seed would bring event 0 on its first draw, so drifts that keep their sign show that
    // the events are really off.
    RandomSeed(SeedWithFirstDraw(1000, 0));
    DWORD before = RandomState();
    StepAt(4000);
    EXPECT_EQ(RandomState(), before);
    EXPECT_EQ(state->drift[0], -2);
}

struct StillCase {
    int mode;
};

// A display without palette animation gets the first due step's upload and
// none after it, though renewals go on.
TEST_F(PaletteAnimation, DisplayWithoutPaletteAnimationGetsExactlyOneUpload) {
    const StillCase cases[] = {{DISPLAY_MODE_24}, {DISPLAY_MODE_4}};
    for (const StillCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        Restart(c.mode);
        // The flag starts at 1 even on these displays; it is the first due step that clears it.
        ASSERT_EQ(state->canAnimate, 1);
        StepAt(2000);
        EXPECT_EQ(state->canAnimate, 0);
        ExpectUploaded();
        PALETTEENTRY first[PaletteEntries];
        GetPaletteEntries(paletteHandle, 0, PaletteEntries, first);
        BYTE firstChannels[3][PaletteEntries];
        // The palette and the channels are copied separately because they part from here on: the
        // palette must stay as it is while the channels go on changing.
        memcpy(firstChannels, state->channels, sizeof firstChannels);

        for (int k = 1; k <= 5; k++) {
            if (k == 3) state->nextRenewal = 2000 + k * 20 - 1; // a renewal is due at this step
            StepAt(2000 + k * 20);
        }
        EXPECT_EQ(state->canAnimate, 0);
        // The renewal comes at the third of five steps. Even the shortest fade takes 18, so it
        // must still be running.
        EXPECT_EQ(state->crossFading, 1) << "the renewal ran";
        EXPECT_NE(memcmp(firstChannels, state->channels, sizeof firstChannels), 0);
        PALETTEENTRY later[PaletteEntries];
        GetPaletteEntries(paletteHandle, 0, PaletteEntries, later);
        EXPECT_EQ(memcmp(first, later, sizeof first), 0) << "no second upload";
    }
}

} // namespace
