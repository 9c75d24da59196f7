// The renderer at 1920 x 1080: one row of each kind, whole images through
// the drawing steps, and the image set-up.
#include <benchmark/benchmark.h>

#include "palette/palette.h"
#include "platform/backend.h"
#include "platform/kernel/random.h"
#include "platform/platform.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace {

const INT Width = 1920;
const INT Height = 1080;

// A headless saver run at full size, with warps off unless a benchmark
// switches them on, and an image of the given kind and wave count set up.
void StartRun(int kind, int waves) {
    static bool started = false;
    if (!started) {
        PlatformConfig config = {};
        config.backend = HeadlessBackend();
        config.displayMode = DISPLAY_MODE_8;
        config.screenWidth = Width;
        config.screenHeight = Height;
        PlatformInit(&config);
        PlatformSetCoprocessor(0);
        RandomSeed(1234);
        SaverDC = GetDC(0);
        SaverDCWindow = 0;
        SaverSettings.ScreenWidth = Width;
        SaverSettings.ScreenHeight = Height;
        SaverSettings.Rate = 38;
        SaverSettings.Delay = 0;
        SaverSettings.Tweak = 1000;
        SaverSettings.Effect = 2;
        SaverSettings.Shifted = 1;
        started = true;
    }
    SaverSettings.Type = (INT)kind;
    SaverSettings.Waves = (INT)waves;
    ImageSetup();
}

double PixelsPerRow() { return (double)Width; }

void RowOfKind(benchmark::State& state, int kind, int waves, int warpKind) {
    StartRun(kind, waves);
    RenderState.warpEnabled = (int16_t)(warpKind >= 0);
    RenderState.warpKind = (int16_t)(warpKind >= 0 ? warpKind : 0);
    const float scales[4] = {300000.0f, 12000.0f, 20000.0f, 300000.0f};
    if (warpKind >= 0) RenderState.warpScale = scales[warpKind];
    int32_t row = 0;
    for (auto _ : state) {
        RenderState.currentRow = row;
        ComputeRow();
        benchmark::DoNotOptimize(RenderState.rowBuffer[0]);
        row = row == Height - 1 ? 1 : row + 1; // row 0 of pass 1 would rebuild the caches
    }
    double pixels = PixelsPerRow() * (double)state.iterations();
    state.counters["per_pixel"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (kind >= 6 && kind <= 8)
        state.counters["per_pixel_wave"] =
            benchmark::Counter(pixels * waves, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RowTableKinds(benchmark::State& state) { RowOfKind(state, (int)state.range(0), 4, -1); }
BENCHMARK(BM_RowTableKinds)->DenseRange(0, 5)->DenseRange(9, 15)->DenseRange(17, 19);

void BM_RowWaveKinds(benchmark::State& state) { RowOfKind(state, (int)state.range(0), (int)state.range(1), -1); }
BENCHMARK(BM_RowWaveKinds)->ArgsProduct({{6, 7, 8}, {1, 10, 30}});

void BM_RowTwoWaveKinds(benchmark::State& state) { RowOfKind(state, (int)state.range(0), 2, -1); }
BENCHMARK(BM_RowTwoWaveKinds)->Arg(16)->Arg(20);

void BM_RowWaveKindsWarped(benchmark::State& state) {
    RowOfKind(state, (int)state.range(0), (int)state.range(1), (int)state.range(2));
}
BENCHMARK(BM_RowWaveKindsWarped)->ArgsProduct({{6, 7, 8}, {1, 10}, {0, 1, 2, 3}});

void BM_RowTableKindsWarped(benchmark::State& state) { RowOfKind(state, (int)state.range(0), 4, 0); }
BENCHMARK(BM_RowTableKindsWarped)->Arg(0)->Arg(14)->Arg(19);

// The warp alone: the coordinates of whole rows, a strip at a time as the
// image kinds ask for them.
void BM_WarpRow(benchmark::State& state) {
    StartRun(0, 4);
    const int warpKind = (int)state.range(0);
    const float scales[4] = {300000.0f, 12000.0f, 20000.0f, 300000.0f};
    RenderState.warpKind = (int16_t)warpKind;
    RenderState.warpScale = scales[warpKind];
    static int32_t xs[512], ys[512];
    int32_t row = 0;
    for (auto _ : state) {
        for (int32_t first = 0; first < Width; first += 512) {
            WarpRow(row, first, Width - first < 512 ? Width - first : 512, xs, ys);
            benchmark::DoNotOptimize(xs[0]);
        }
        row = row == Height - 1 ? 0 : row + 1;
    }
    state.counters["per_pixel"] = benchmark::Counter(PixelsPerRow() * (double)state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WarpRow)->DenseRange(0, 3);

// The warp of whole rows at once, as the warped rows of kinds 6, 7 and 8
// ask for them.
void BM_WarpWholeRow(benchmark::State& state) {
    StartRun(0, 4);
    const int warpKind = (int)state.range(0);
    const float scales[4] = {300000.0f, 12000.0f, 20000.0f, 300000.0f};
    RenderState.warpKind = (int16_t)warpKind;
    RenderState.warpScale = scales[warpKind];
    int32_t row = 0;
    for (auto _ : state) {
        const int32_t* xs = 0;
        const int32_t* ys = 0;
        if (!WarpWholeRow(row, &xs, &ys)) {
            state.SkipWithError("no whole rows on this machine");
            break;
        }
        benchmark::DoNotOptimize(xs[0]);
        benchmark::DoNotOptimize(ys[0]);
        // a new row every time: the ripple and the zoom keep the last one
        row = row == Height - 1 ? 0 : row + 1;
    }
    state.counters["per_pixel"] = benchmark::Counter(PixelsPerRow() * (double)state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WarpWholeRow)->DenseRange(0, 3);

// A whole unwarped image through the drawing steps: three passes, their
// output to the display, and the set-up of the next image in the last step.
void BM_WholeImage(benchmark::State& state) {
    StartRun((int)state.range(0), 4);
    for (auto _ : state) {
        uint32_t done = RenderState.imagesCompleted;
        RenderState.warpEnabled = 0;
        while (RenderState.imagesCompleted == done) RenderStep();
    }
}
BENCHMARK(BM_WholeImage)->Arg(0)->Arg(4)->Arg(13)->Arg(19)->Unit(benchmark::kMillisecond);

void BM_ImageSetup(benchmark::State& state) {
    StartRun(0, (int)state.range(0));
    for (auto _ : state) ImageSetup();
}
BENCHMARK(BM_ImageSetup)->Arg(2)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
