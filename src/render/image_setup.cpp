// Image set-up: the renderer's record, the per-run buffers, and the random
// parameters and wave sums of every image.
#include <cstring>

#include "common/records.h"
#include "palette/palette.h"
#include "platform/kernel/random.h"
#include "render/render_internal.h"

RenderStateRecord RenderState;
void (*RenderImageFinishedHook)() = 0;
void (*RenderRowComputedHook)() = 0;

// The single-precision constants of the set-up.
static const float UnitScale = 3.0518509447574615e-05f; // nearest 1/32767
static const float ScaleOffset = 0.05f;
static const float DivisorSpan = 1.5f;
static const float FineBase = 0.2f;
static const float WarpedBase = 0.4f;
static const float CoarseBase = 0.6f;
static const float RampBase = 0.84f;
static const float RampSpan = 0.15f;

int32_t RenderTruncate(double t) {
    // A NaN fails both comparisons and gives 0 as well.
    if (!(t > -2147483649.0 && t < 2147483648.0)) {
        return 0;
    }
    return (int32_t)t;
}

int16_t RenderWaveAt(double t) {
    // For t >= 0 (every caller's case) the mask is the remainder by 2048;
    // for a negative t it still stays inside the table.
    return WaveTable[RenderTruncate(t) & (WaveTableLength - 1)];
}

// A unit draw scaled and offset, at double precision, rounded to single.
static float UnitDraw(float scale, float offset) {
    double u = (double)RandomDraw() * (double)UnitScale;
    return (float)(u * (double)scale + (double)offset);
}

void* AllocateBuffer(HLOCAL* block, long bytes) {
    *block = 0;
    if (bytes <= 0 || bytes > 0xFFFF) {
        return 0;
    }
    return TakeBlock(LPTR, (UINT)bytes, block);
}

void ClearScreen() { PatBlt(SaverDC, 0, 0, SaverSettings.ScreenWidth, SaverSettings.ScreenHeight, BLACKNESS); }

// The buffers of the run, its palette engine and the caches, at the first
// image. 1 when the buffers and the engine were had (a missing cache only
// costs time); 0 otherwise, with whatever was had kept for RenderShutdown.
static INT AllocateBuffers() {
    RenderState.palette = PaletteCreate(SaverDC);
    RenderState.maxX = (int16_t)(SaverSettings.ScreenWidth - 1);
    RenderState.maxY = (int16_t)(SaverSettings.ScreenHeight - 1);

    long columns = (long)RenderState.maxX + 2;
    long rows = (long)RenderState.maxY + 2;
    RenderState.columnSums = (int16_t*)AllocateBuffer(&RenderState.columnSumsBlock, columns * 2);
    RenderState.rowSums = (int16_t*)AllocateBuffer(&RenderState.rowSumsBlock, rows * 2);
    RenderState.rowBuffer = (BYTE*)AllocateBuffer(&RenderState.rowBufferBlock, columns);
    RenderState.dibHeader = (BYTE*)AllocateBuffer(&RenderState.dibHeaderBlock, DibHeaderBytes);

    // Without its palette engine the saver cannot draw either, so a missing
    // engine is the same failure as a missing buffer.
    if (RenderState.palette == 0 || RenderState.columnSums == 0 || RenderState.rowSums == 0 ||
        RenderState.rowBuffer == 0 || RenderState.dibHeader == 0) {
        OutputDebugString("Could not allocate buffers");
        return 0;
    }

    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof header);
    header.biSize = 40;
    header.biWidth = (LONG)RenderState.maxX + 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biClrUsed = PaletteEntries;
    memcpy(RenderState.dibHeader, &header, sizeof header);
    BYTE* table = RenderState.dibHeader + sizeof header;
    for (int i = 0; i < PaletteEntries; i++) {
        table[2 * i] = (BYTE)(i & 0xFF);
        table[2 * i + 1] = (BYTE)(i >> 8);
    }

    AllocateCaches();
    RenderState.nextImageTime = GetTickCount();
    return 1;
}

// Whether the set-up and the drawing have everything they need. After a
// failed AllocateBuffers they do not: then the saver draws nothing at all,
// and RenderShutdown frees whatever was obtained.
int RenderReady() {
    return RenderState.palette != 0 && RenderState.columnSums != 0 && RenderState.rowSums != 0 &&
           RenderState.rowBuffer != 0 && RenderState.dibHeader != 0 && WaveTable != 0;
}

// One table of wave sums: entry n is the average over the waves of the
// wave value at (n + phase) / divisor, signed for kinds 3 to 8 and as
// magnitudes for every other kind.
static void ComputeSums(int16_t* sums, int32_t last, int16_t phase, const float* divisors, int32_t waves,
                        int signedWaves) {
    for (int32_t n = 0; n <= last; n++) {
        double t = (double)(n + phase);
        int32_t sum = 0;
        for (int32_t i = 0; i < waves; i++) {
            int32_t w = RenderWaveAt(t / (double)divisors[i]);
            sum += signedWaves ? w : (w < 0 ? -w : w);
        }
        sums[n] = (int16_t)(sum / waves);
    }
}

void ImageSetup() {
    int firstImage = RenderState.started == 0;
    if (firstImage) {
        if (AllocateBuffers() == 0) {
            // Marked started so that the shell's tear-down runs and frees
            // what was obtained; nothing is drawn (RenderStep checks too).
            RenderState.started = 1;
            return;
        }
    } else if (!RenderReady()) {
        return;
    }

    // The settings store keeps Waves within 2 to 30; the per-wave tables
    // hold 31 entries and the sums divide by the count, so a value outside
    // 1 to 31 (a store that did not clamp) is taken at the nearest bound.
    int16_t waves = (int16_t)SaverSettings.Waves;
    if (waves < 1) {
        waves = 1;
    } else if (waves > RenderMaxWaves) {
        waves = RenderMaxWaves;
    }

    PaletteState* palette = RenderState.palette;
    RenderState.waveCount = waves;
    palette->renewalInterval = (int32_t)(int16_t)SaverSettings.Tweak * 1000;
    if (firstImage) {
        PaletteChooseMode(palette, (int16_t)SaverSettings.Effect, (int16_t)SaverSettings.Shifted);
    }
    RenderState.paletteInterval = 101 - (int32_t)SaverSettings.Rate;
    RenderState.imageKind = (int16_t)SaverSettings.Type;
    RenderState.imageDuration = (int32_t)(int16_t)SaverSettings.Delay * 1000;
    if (RenderState.imageKind > 20) {
        RenderState.waveCount = (int16_t)(RandomDraw() % waves + 1);
        RenderState.imageKind = (int16_t)(RandomDraw() % 21);
    }
    palette->imageInProgress = 0;
    PaletteSetSpread(palette, (int16_t)(RandomDraw() % 6 + 2));
    PaletteSetFade(palette, RampBase, RampSpan);
    if (firstImage) {
        PaletteGenerate(palette);
    }
    RenderState.started = 1;

    RenderState.columnPhase = (int16_t)(RandomDraw() % 235);
    RenderState.rowPhase = (int16_t)(RandomDraw() % 235);
    RenderState.columnScale = UnitDraw(1.0f, ScaleOffset);
    RenderState.rowScale = UnitDraw(1.0f, ScaleOffset);
    RenderState.warpKind = (int16_t)(RandomDraw() % 4);
    if (GetWinFlags() & WF_80x87) {
        RenderState.warpEnabled = (int16_t)(RandomDraw() % 3 == 0 ? 1 : 0);
    } else {
        RenderState.warpEnabled = 0;
    }
    switch (RenderState.warpKind) {
    case 1: RenderState.warpScale = UnitDraw(25000.0f, 4000.0f); break;
    case 2: RenderState.warpScale = UnitDraw(40000.0f, 1000.0f); break;
    default: RenderState.warpScale = UnitDraw(1000000.0f, 50000.0f); break;
    }
    RenderState.bandWidth = (int16_t)(RandomDraw() % 12000 + 1);
    RenderState.xorDivisor = (int16_t)(RandomDraw() % 12 + 1);

    float base;
    if (palette->coarseWaves == 0 && RenderState.warpEnabled == 0) {
        base = FineBase;
        RenderState.shift = 6;
    } else {
        base = palette->coarseWaves ? CoarseBase : WarpedBase;
        RenderState.bandWidth = (int16_t)(RenderState.bandWidth + 2048);
        RenderState.shift = (uint8_t)(6 + RandomDraw() % 2);
    }
    for (int16_t i = 0; i < RenderState.waveCount; i++) {
        RenderState.columnDivisors[i] = UnitDraw(DivisorSpan, base);
        RenderState.rowDivisors[i] = UnitDraw(DivisorSpan, base);
    }

    int signedWaves = RenderState.imageKind >= 3 && RenderState.imageKind <= 8;
    ComputeSums(RenderState.rowSums, RenderState.maxY, RenderState.rowPhase, RenderState.rowDivisors,
                RenderState.waveCount, signedWaves);
    ComputeSums(RenderState.columnSums, RenderState.maxX, RenderState.columnPhase, RenderState.columnDivisors,
                RenderState.waveCount, signedWaves);

    RenderCaches.cachedImage = 0;
    RenderState.currentRow = 0;
    RenderState.blockSize = 16;
}
