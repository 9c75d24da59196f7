// The palette engine's costs: one animation step with its upload (drift,
// rotation, cross-fade) and a full generation with the staircase variant.
#include <benchmark/benchmark.h>

#include "palette/palette.h"
#include "platform/headless/headless.h"
#include "platform/kernel/random.h"
#include "platform/platform.h"

namespace {

// Each benchmark builds its own Engine, which starts the platform with a 640 x 480 screen in 8-bit
// mode, generates a palette and takes it all down again at the end of the scope. The benchmarks
// then write fields of the state directly to choose what PaletteStep, PaletteTick or
// PaletteGenerate has to do in the timed loop. A failed start leaves state null, so each benchmark
// checks it before touching the engine.
struct Engine {
    HDC dc = 0;
    PaletteState* state = 0;

    Engine() {
        PlatformConfig config = {0, DISPLAY_MODE_8, 640, 480};
        if (!PlatformInit(&config)) return;
        HeadlessSetClock(1000);
        dc = GetDC(0);
        RandomSeed(1);
        state = PaletteCreate(dc);
        if (!state) return;
        PaletteChooseMode(state, 2, 1);
        PaletteSetSpread(state, 7);
        PaletteSetFade(state, 0.84f, 0.15f);
        PaletteGenerate(state);
        state->nextRenewal = 0xFFFFFFFFu; // never due: steps without renewal
        state->randomEvents = 0;
    }
    // Runs after an early return from the constructor too, hence the null checks. The palette
    // state goes before the DC it was created on, and the platform last.
    ~Engine() {
        if (state) PaletteDestroy(state);
        if (dc) ReleaseDC(0, dc);
        PlatformShutdown();
    }
};

// The first 16-bit seed whose first draw modulo 5 is 1: the staircase.
WORD StaircaseSeed() {
    // The counter is wider than the seed: a WORD would wrap from 65535 to 0 and the loop could
    // never end.
    for (DWORD seed = 0; seed < 65536; seed++) {
        RandomSeed((WORD)seed);
        if (RandomDraw() % 5 == 1) return (WORD)seed;
    }
    return 0;
}

void BM_StepDrift(benchmark::State& bench) {
    Engine engine;
    if (!engine.state) {
        bench.SkipWithError("no palette engine");
        return;
    }
    engine.state->rotating = 0;
    engine.state->crossFading = 0;
    for (auto _ : bench) {
        PaletteStep(engine.state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepDrift);

void BM_StepRotate(benchmark::State& bench) {
    Engine engine;
    if (!engine.state) {
        bench.SkipWithError("no palette engine");
        return;
    }
    engine.state->rotating = 1;
    engine.state->crossFading = 0;
    for (auto _ : bench) {
        PaletteStep(engine.state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepRotate);

void BM_StepCrossFade(benchmark::State& bench) {
    Engine engine;
    if (!engine.state) {
        bench.SkipWithError("no palette engine");
        return;
    }
    engine.state->crossFading = 1;
    engine.state->fadeStep = 8;
    for (auto _ : bench) {
        // Both fields are put back before each step, so every iteration starts from position 128
        // with a fade under way, whatever the last step left.
        engine.state->crossFading = 1;
        engine.state->fadePosition = 128;
        PaletteStep(engine.state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepCrossFade);

// A due tick through the renderer's entry point, drift and upload included.
void BM_TickDrift(benchmark::State& bench) {
    Engine engine;
    if (!engine.state) {
        bench.SkipWithError("no palette engine");
        return;
    }
    for (auto _ : bench) {
        engine.state->nextStep = 0; // the clock stands at 1000: due
        PaletteTick(engine.state, 10);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TickDrift);

void BM_GenerateStaircase(benchmark::State& bench) {
    Engine engine;
    if (!engine.state) {
        bench.SkipWithError("no palette engine");
        return;
    }
    // Found before the loop, so the search of up to 65536 seeds is not timed.
    WORD seed = StaircaseSeed();
    engine.state->imageInProgress = 0;
    for (auto _ : bench) {
        // Without the same seed each time, later generations would go on through the random
        // sequence and could draw another variant.
        RandomSeed(seed);
        PaletteGenerate(engine.state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateStaircase)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
