// Image set-up on the headless platform: the buffers, the order of the
// random draws and the wave sums, re-computed here step by step.
#include <cstring>
#include <string>
#include <vector>

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/kernel/random.h"
#include "render/render.h"
#include "render_run.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace {

// Replays the program's random generator beside it to predict what an image set-up will produce.
// CheckNextSetup starts a Generator from the current random state, makes the same draws in the
// same order, then runs ImageSetup and compares the state, the parameters and the sum tables. It
// needs one earlier ImageSetup, because it reads the palette's coarseWaves before it runs the
// next. The other tests cover the first set-up, settings out of range and allocations made to
// fail, with RenderState and SaverSettings shared throughout.
struct Generator {
    uint32_t state;
    int Draw() {
        // The state wraps modulo 2^32 and the result is its bits 16 to 30, from 0 to 32767: state
        // 1 becomes 2745024 and gives 41.
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 0x7FFF);
    }
    // A unit draw (times the single-precision 1/32767) scaled, offset and
    // rounded to single precision.
    float Unit(double scale, float offset) {
        // Computed in double and rounded once at the end; the exact float comparisons in
        // CheckNextSetup depend on this. Unit(1.5, 0.2f) runs from about 0.2 to 1.7.
        return (float)(Draw() * (double)3.0518509447574615e-05f * scale + (double)offset);
    }
};

class SetupTest : public RenderRunTest {
protected:
    // Does not call ImageSetup, so a test can still change the settings that the first set-up
    // reads.
    void Start(INT width, INT height, int mode, WORD seed) { StartRun(width, height, mode, seed, 2, 20); }

    // The sum of entry n of a table, from the wave table and the divisors.
    static int ExpectedSum(int n, int phase, const float* divisors, int waves, int kind) {
        long sum = 0;
        for (int i = 0; i < waves; i++) {
            // Truncated, then wrapped to the table: n = 1000 with phase 200 and divisor 0.5 gives
            // 2400, which is entry 352.
            long index = (long)((double)(n + phase) / (double)divisors[i]) % 2048;
            int w = WaveTable[index];
            // Kinds 3 to 8 sum signed waves; the others sum magnitudes, so their tables hold no
            // negative entries.
            sum += (kind >= 3 && kind <= 8) ? w : std::abs(w);
        }
        return (int)(sum / waves);
    }

    // One later image set-up, predicted draw by draw from the generator's
    // state, then run and compared field by field.
    void CheckNextSetup(int coprocessor) {
        const RenderStateRecord& rs = RenderState;
        // A copy of the state: predicting does not advance the program's own generator.
        Generator g{RandomState()};
        int waves = SaverSettings.Waves, kind = SaverSettings.Type;
        // A Type above 20 leaves the kind and the wave count to chance. A fixed kind makes neither
        // draw, which moves all later draws two places forward.
        if (kind > 20) {
            waves = g.Draw() % SaverSettings.Waves + 1;
            kind = g.Draw() % 21;
        }
        int spread = g.Draw() % 6 + 2;
        int columnPhase = g.Draw() % 235;
        int rowPhase = g.Draw() % 235;
        float columnScale = g.Unit(1.0, 0.05f);
        float rowScale = g.Unit(1.0, 0.05f);
        int warpKind = g.Draw() % 4;
        // Without a coprocessor this draw is not made at all, so the sequence is one draw shorter.
        // With one, about a third of the images are warped.
        int warp = coprocessor ? (g.Draw() % 3 == 0) : 0;
        // Scale and offset for each warp kind: kind 1 runs from 4000 to 29000.
        const double scales[4][2] = {{1000000, 50000}, {25000, 4000}, {40000, 1000}, {1000000, 50000}};
        float warpScale = g.Unit(scales[warpKind][0], (float)scales[warpKind][1]);
        int bandWidth = g.Draw() % 12000 + 1;
        int xorDivisor = g.Draw() % 12 + 1;
        int coarse = rs.palette->coarseWaves;
        float base = 0.2f;
        int shift = 6;
        // Coarse or warped images get larger divisors and wider bands, from 2049 to 14048, and
        // only they draw for the shift. If both apply, the coarse base of 0.6 wins.
        if (coarse || warp) {
            base = coarse ? 0.6f : 0.4f;
            bandWidth += 2048;
            shift = 6 + g.Draw() % 2;
        }
        float columnDivisors[RenderMaxWaves], rowDivisors[RenderMaxWaves];
        for (int i = 0; i < waves; i++) {
            columnDivisors[i] = g.Unit(1.5, base);
            rowDivisors[i] = g.Unit(1.5, base);
        }

        // Runs only after the whole prediction, since it advances the generator and overwrites the
        // state the prediction started from; rs is a reference and shows the new values from here
        // on.
        ImageSetup();

        EXPECT_EQ(RandomState(), g.state) << "the number of draws";
        EXPECT_EQ(rs.waveCount, waves);
        EXPECT_EQ(rs.imageKind, kind);
        EXPECT_EQ(rs.palette->spread, spread);
        EXPECT_FLOAT_EQ(rs.palette->rampBase, 0.84f);
        EXPECT_FLOAT_EQ(rs.palette->rampSpan, 0.15f);
        EXPECT_EQ(rs.palette->imageInProgress, 0);
        EXPECT_EQ(rs.palette->renewalInterval, SaverSettings.Tweak * 1000);
        EXPECT_EQ(rs.paletteInterval, 101 - SaverSettings.Rate);
        EXPECT_EQ(rs.imageDuration, SaverSettings.Delay * 1000);
        EXPECT_EQ(rs.columnPhase, columnPhase);
        EXPECT_EQ(rs.rowPhase, rowPhase);
        EXPECT_EQ(rs.columnScale, columnScale);
        EXPECT_EQ(rs.rowScale, rowScale);
        EXPECT_EQ(rs.warpKind, warpKind);
        EXPECT_EQ(rs.warpEnabled, warp);
        EXPECT_EQ(rs.warpScale, warpScale);
        EXPECT_EQ(rs.bandWidth, bandWidth);
        EXPECT_EQ(rs.xorDivisor, xorDivisor);
        EXPECT_EQ(rs.shift, shift);
        for (int i = 0; i < waves; i++) {
            EXPECT_EQ(rs.columnDivisors[i], columnDivisors[i]) << i;
            EXPECT_EQ(rs.rowDivisors[i], rowDivisors[i]) << i;
        }
        for (int y = 0; y <= rs.maxY; y++)
            ASSERT_EQ(rs.rowSums[y], ExpectedSum(y, rowPhase, rowDivisors, waves, kind)) << "row " << y;
        for (int x = 0; x <= rs.maxX; x++)
            ASSERT_EQ(rs.columnSums[x], ExpectedSum(x, columnPhase, columnDivisors, waves, kind)) << "column " << x;
        EXPECT_EQ(rs.currentRow, 0);
        EXPECT_EQ(rs.blockSize, 16);
    }
};

TEST_F(SetupTest, TheFirstSetUpAllocatesAndDescribesTheRow) {
    Start(33, 20, DISPLAY_MODE_8, 99);
    HeadlessSetClock(123456);
    ImageSetup();
    const RenderStateRecord& rs = RenderState;
    ASSERT_EQ(rs.started, 1);
    ASSERT_NE(rs.palette, nullptr);
    EXPECT_EQ(rs.maxX, 32);
    EXPECT_EQ(rs.maxY, 19);
    EXPECT_EQ(rs.nextImageTime, 123456u);
    EXPECT_EQ(rs.columnSums[33], 0); // the extra entries stay zero
    EXPECT_EQ(rs.rowSums[20], 0);
    BITMAPINFOHEADER header;
    // Copied out because dibHeader is read as plain bytes, with no claim about its alignment.
    memcpy(&header, rs.dibHeader, sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 33);
    EXPECT_EQ(header.biHeight, 1);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 8);
    EXPECT_EQ(header.biCompression, 0u);
    EXPECT_EQ(header.biSizeImage, 0u);
    EXPECT_EQ(header.biClrUsed, 235u);
    EXPECT_EQ(header.biClrImportant, 0u);
    for (int i = 0; i < 235; i++) {
        // After the 40 header bytes come 16-bit palette indices, low byte first, each equal to its
        // own position: entry 234 lies at bytes 508 and 509.
        int entry = rs.dibHeader[40 + 2 * i] | (rs.dibHeader[41 + 2 * i] << 8);
        ASSERT_EQ(entry, i);
    }
    for (int i = 40 + 2 * 235; i < DibHeaderBytes; i++) ASSERT_EQ(rs.dibHeader[i], 0) << i;
    // The wave table was generated before the sums were taken.
    int nonzero = 0;
    for (int i = 0; i < 2048; i++) nonzero += WaveTable[i] != 0;
    EXPECT_GT(nonzero, 1000);
}

TEST_F(SetupTest, LaterSetUpsDrawInTheirOrder) {
    for (WORD seed : {1, 4242, 65535}) {
        for (int effect : {2, 3}) { // without and with coarse waves
            if (RenderState.started) RenderShutdown();
            Start(47, 31, DISPLAY_MODE_8, seed);
            // Changed between Start, which writes its own Effect and Waves, and the first set-up,
            // which decides on coarse waves.
            SaverSettings.Effect = (INT)effect;
            SaverSettings.Waves = 30;
            ImageSetup();
            ASSERT_EQ(RenderState.palette->coarseWaves, effect == 3);
            for (int image = 0; image < 12; image++) CheckNextSetup(1);
        }
    }
}

TEST_F(SetupTest, FixedKindsKeepTheWaveCountAndNoMachineWithoutCoprocessorWarps) {
    PlatformSetCoprocessor(0);
    Start(20, 12, DISPLAY_MODE_8, 7);
    // With no coarse waves and no warps the shift has no reason to leave 6, which the loop checks.
    SaverSettings.Effect = 2;
    ImageSetup();
    for (int type : {0, 5, 8, 14, 20}) {
        SaverSettings.Type = (INT)type;
        SaverSettings.Waves = (INT)(2 + type);
        SaverSettings.Delay = 1000;
        SaverSettings.Rate = 100;
        SaverSettings.Tweak = 1000;
        CheckNextSetup(0);
        EXPECT_EQ(RenderState.warpEnabled, 0);
        EXPECT_EQ(RenderState.shift, 6);
        EXPECT_EQ(RenderState.imageDuration, 1000000);
    }
}

TEST_F(SetupTest, SettingsOutsideTheirRangesStayInsideTheTables) {
    Start(16, 9, DISPLAY_MODE_8, 3);
    SaverSettings.Waves = 500;
    SaverSettings.Type = 3;
    ImageSetup();
    EXPECT_EQ(RenderState.waveCount, RenderMaxWaves);
    // With a random kind the wave count is a draw modulo Waves, so 0 must be raised before it
    // divides.
    SaverSettings.Waves = 0;
    SaverSettings.Type = 21;
    ImageSetup();
    EXPECT_EQ(RenderState.waveCount, 1);
    // A negative Type is a kind that computes no pixels; its sums are magnitudes.
    SaverSettings.Waves = 2;
    SaverSettings.Type = -4;
    ImageSetup();
    EXPECT_EQ(RenderState.imageKind, -4);
    for (int y = 0; y <= RenderState.maxY; y++) EXPECT_GE(RenderState.rowSums[y], 0);
}

TEST_F(SetupTest, AFailedAllocationIsReportedAndNothingIsDrawn) {
    // Let the n-th allocation of the run fail, for every n until the set-up
    // gets all it needs (the palette engine's blocks come first, then the
    // renderer's four buffers).
    int firstSuccess = -1;
    for (int n = 0; n < 40 && firstSuccess < 0; n++) {
        Start(40, 30, DISPLAY_MODE_8, 5);
        // A marker value: any pixel drawn after a failed set-up would replace it.
        memset(DisplayGet()->indices, 77, 40 * 30);
        PlatformFailAllocationsAfter(n);
        testing::internal::CaptureStderr();
        ImageSetup();
        std::string said = testing::internal::GetCapturedStderr();
        // Turned off again before the shutdown and the next round, so only the set-up sees
        // failures.
        PlatformFailAllocationsAfter(-1);
        if (said.find("Could not allocate buffers") == std::string::npos) {
            firstSuccess = n;
            EXPECT_TRUE(RenderReady());
        } else {
            EXPECT_FALSE(RenderReady()) << n;
            // Stepping without buffers must still return 1 and leave the display alone.
            for (int step = 0; step < 50; step++) EXPECT_EQ(RenderStep(), 1);
            for (int i = 0; i < 40 * 30; i++) ASSERT_EQ(DisplayGet()->indices[i], 77) << "drawn after failure " << n;
        }
        // Also runs after a partial set-up, where it must reset whatever was allocated and still
        // clear the marked screen.
        RenderShutdown();
        EXPECT_EQ(RenderState.started, 0);
        EXPECT_EQ(RenderState.palette, nullptr);
        EXPECT_EQ(RenderState.columnSums, nullptr);
        EXPECT_EQ(RenderState.rowSums, nullptr);
        EXPECT_EQ(RenderState.rowBuffer, nullptr);
        EXPECT_EQ(RenderState.dibHeader, nullptr);
        for (int i = 0; i < 40 * 30; i++) ASSERT_EQ(DisplayGet()->indices[i], 0) << "not cleared after " << n;
    }
    // Four buffers at least could fail after the engine's own blocks.
    EXPECT_GE(firstSuccess, 4);
}

TEST_F(SetupTest, MissingCachesOnlyCostTime) {
    // Every block after the four buffers fails: the per-image caches are
    // missing and the rows are computed directly, to the same indices.
    Start(64, 8, DISPLAY_MODE_8, 11);
    // Finds the smallest n for which the set-up reports nothing. In that run the four buffers have
    // just succeeded and later allocations failed, and the loop leaves its state in place for the
    // checks below.
    int buffersAt = -1;
    for (int n = 0; n < 40 && buffersAt < 0; n++) {
        if (RenderState.started) RenderShutdown();
        Start(64, 8, DISPLAY_MODE_8, 11);
        PlatformFailAllocationsAfter(n);
        testing::internal::CaptureStderr();
        ImageSetup();
        std::string said = testing::internal::GetCapturedStderr();
        if (said.empty()) buffersAt = n;
    }
    PlatformFailAllocationsAfter(-1);
    ASSERT_GE(buffersAt, 0);
    EXPECT_EQ(RenderCaches.columnWaves[0], nullptr);
    EXPECT_EQ(RenderCaches.doubledColumnSums, nullptr);
    EXPECT_EQ(RenderCaches.mirroredColumnSums, nullptr);
    std::vector<BYTE> withoutCaches;
    // Kind 6 averages waves per column, kind 8 also reads doubled and mirrored sums, and kind 16
    // reads two wave pairs, so together they cover the three sorts of cache.
    for (int kind : {6, 8, 16}) {
        RenderState.imageKind = (int16_t)kind;
        RenderState.warpEnabled = 0;
        RenderState.currentRow = 3;
        ComputeRow();
        // Copied, because the second ComputeRow overwrites rowBuffer.
        withoutCaches.assign(RenderState.rowBuffer, RenderState.rowBuffer + 64);
        // The same row through a full set of caches.
        std::vector<std::vector<int16_t>> caches(RenderMaxWaves, std::vector<int16_t>(66));
        std::vector<int16_t> doubled(66), mirrored(66);
        for (int i = 0; i < RenderMaxWaves; i++) RenderCaches.columnWaves[i] = caches[i].data();
        RenderCaches.doubledColumnSums = doubled.data();
        RenderCaches.mirroredColumnSums = mirrored.data();
        // The new vectors hold only zeros, so the row can match only if ComputeRow fills them or
        // passes them by; clearing cachedImage keeps it from taking them for filled ones.
        RenderCaches.cachedImage = 0;
        // (64 columns: a toggling kind leaves `alternate` as it found it)
        ComputeRow();
        EXPECT_EQ(std::vector<BYTE>(RenderState.rowBuffer, RenderState.rowBuffer + 64), withoutCaches) << kind;
        // The pointers lead into vectors that end with this round, so they are cleared before the
        // next round and before the shutdown in TearDown.
        for (int i = 0; i < RenderMaxWaves; i++) RenderCaches.columnWaves[i] = 0;
        RenderCaches.doubledColumnSums = 0;
        RenderCaches.mirroredColumnSums = 0;
        RenderCaches.cachedImage = 0;
    }
}

} // namespace
