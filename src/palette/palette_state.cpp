// The palette engine's record: creation and destruction, the choice of the
// palette mode, and the synthesis of a fresh set of colour channels sampled
// from the wave table.
#include "common/blocks.h"
#include "palette/palette.h"
#include "platform/kernel/random.h"

HPALETTE paletteHandle = 0;
HPALETTE previousPalette = 0;
int16_t currentEffect = 4;

// Single-precision constants, used widened to double.
static const float FadeScale = 3.051944077014923e-05f;  // nearest float to 1/32766
static const float RampScale = 3.0518509447574615e-05f; // nearest float to 1/32767
static const float RampFloor = 0.0010000000474974513f;  // nearest float to 0.001

// The logical palette block: version, count, then the entries.
static const UINT LogPaletteBytes = (UINT)(offsetof(LOGPALETTE, palPalEntry) + PaletteEntries * sizeof(PALETTEENTRY));

// An index into a 2048-entry table from a product of non-negative terms,
// in 32-bit arithmetic. The counters only grow by small steps and are reset
// at every generation, so the product stays positive in any real run; should
// a palette duration long enough to wrap it ever occur, the remainder is
// taken back into the table rather than reading before its start.
static int32_t TableIndex(int32_t a, int32_t b, int32_t c) {
    int32_t value = (int32_t)((uint32_t)a * (uint32_t)b + (uint32_t)c);
    int32_t index = value % WaveTableLength;
    if (index < 0) index += WaveTableLength;
    return index;
}

// The engine's blocks are moveable and zero-filled.
static const UINT BlockFlags = LMEM_MOVEABLE | LMEM_ZEROINIT;

// The engine needs the wave table, its record, the logical palette, the
// palette object and the device context for its whole life. When any of them
// cannot be had the engine is not created: everything this call took is given
// back (a wave table it allocated is freed again, nothing stays selected) and
// the result is 0, so the caller cannot go on with a missing record.
PaletteState* PaletteCreate(HDC dc) {
    if (!dc) return 0;

    int ownTable = 0;
    if (!WaveTable) {
        HLOCAL block;
        int16_t* table = (int16_t*)TakeBlock(BlockFlags, WaveTableLength * sizeof(int16_t), &block);
        if (!table) return 0;
        WaveTable = table;
        waveTableBlock = block;
        ownTable = 1;
    }

    HLOCAL stateBlock;
    PaletteState* state = (PaletteState*)TakeBlock(BlockFlags, sizeof(PaletteState), &stateBlock);
    HLOCAL logBlock = 0;
    LOGPALETTE* logPalette = state ? (LOGPALETTE*)TakeBlock(BlockFlags, LogPaletteBytes, &logBlock) : 0;
    if (!logPalette) {
        FreeBlock(&stateBlock);
        if (ownTable) {
            FreeBlock(&waveTableBlock);
            WaveTable = 0;
        }
        return 0;
    }
    state->stateBlock = stateBlock;
    state->logPaletteBlock = logBlock;
    state->logPalette = logPalette;

    PALETTEENTRY* entries = logPalette->palPalEntry;
    for (int e = 0; e < PaletteEntries; e++) entries[e].peFlags = PC_RESERVED;
    logPalette->palNumEntries = PaletteEntries;
    logPalette->palVersion = 0x300;

    state->randomEvents = (int16_t)(RandomDraw() % 2);
    state->canAnimate = 1;
    state->noPaletteDevice = GetDeviceCaps(dc, BITSPIXEL) < 8 ? 1 : 0;
    state->deviceContext = dc;

    state->renewalInterval = 15000;
    state->imageInProgress = 0;
    state->shifted = 1;
    state->applyFade = 0;
    state->applyRamp = 0;
    state->coarseWaves = 0;
    state->nextStep = GetTickCount();
    state->rotating = 0;
    state->nextRenewal = 0;
    state->rampBase = 0.5f;
    state->rampSpan = 0.4f;

    HPALETTE palette = CreatePalette(logPalette);
    HPALETTE previous = palette ? SelectPalette(dc, palette, FALSE) : 0;
    if (!previous) {
        if (palette) DeleteObject(palette);
        FreeBlock(&logBlock);
        FreeBlock(&stateBlock);
        if (ownTable) {
            FreeBlock(&waveTableBlock);
            WaveTable = 0;
        }
        return 0;
    }
    paletteHandle = palette;
    previousPalette = previous;
    RealizePalette(dc);
    return state;
}

INT PaletteDestroy(PaletteState* state) {
    FreeBlock(&waveTableBlock);
    WaveTable = 0;
    if (!state) return 1;

    UnrealizeObject(previousPalette);
    SelectPalette(state->deviceContext, previousPalette, FALSE);
    RealizePalette(state->deviceContext);
    DeleteObject(paletteHandle);
    paletteHandle = 0;
    previousPalette = 0;

    HLOCAL logBlock = state->logPaletteBlock;
    HLOCAL stateBlock = state->stateBlock;
    FreeBlock(&logBlock);
    FreeBlock(&stateBlock); // the record itself: not touched after this
    return 1;
}

void PaletteChooseMode(PaletteState* state, int16_t effect, int16_t shifted) {
    if (effect != -1) currentEffect = effect;
    state->applyRamp = 0;
    state->applyFade = 0;
    state->coarseWaves = (int16_t)(RandomDraw() % 2);
    switch (currentEffect) {
    case 0: // "Ramp"
        state->applyRamp = 1;
        break;
    case 1: // "Fade"
        state->applyFade = 1;
        break;
    case 2: // "Smooth"
        state->coarseWaves = 0;
        break;
    case 3: // "Coarse"
        state->coarseWaves = 1;
        break;
    default: // "Random": ramp or fade, never both
        if (RandomDraw() % 6 == 1) state->applyRamp = 1;
        if (!state->applyRamp && RandomDraw() % 6 == 1) state->applyFade = 1;
        break;
    }
    state->shifted = shifted;
    for (int c = 0; c < 3; c++) {
        if (shifted) {
            int32_t sign = (RandomDraw() % 2 == 0) ? 1 : -1;
            int32_t magnitude = RandomDraw() % 3 + 1;
            state->drift[c] = sign * magnitude;
        } else {
            state->drift[c] = 1;
        }
    }
}

void PaletteSetSpread(PaletteState* state, int16_t spread) {
    state->spread = spread; // the renderer passes 2 .. 7
}

void PaletteSetFade(PaletteState* state, float rampBase, float rampSpan) {
    state->rampBase = rampBase;
    state->rampSpan = rampSpan;
}

void PaletteChannelSample(PaletteState* state, int16_t channel, int16_t entry) {
    int32_t index = state->sampleIndex[channel];
    int32_t i = TableIndex(index, state->frequency[channel], state->phase[channel]);
    int32_t sample = WaveTable[i];
    if (sample < 0) sample = -sample;
    uint32_t s = (uint32_t)sample >> 6;
    state->channels[channel][entry] = (BYTE)s;
    if (state->applyFade) {
        int32_t j = TableIndex(state->envelopeFrequency, index, 0);
        int32_t envelope = SineTable[j];
        if (envelope < 0) envelope = -envelope;
        double g = (double)envelope * (double)FadeScale;
        state->channels[channel][entry] = (BYTE)(int32_t)((double)s * g);
    }
    state->sampleIndex[channel] = (int32_t)((uint32_t)index + 1u);
}

// The brightness sawtooth: full at entry 0, decaying by d per entry, back to
// full at the first entry where the factor has fallen to 0.001 or below.
static void PaletteRamp(PaletteState* state) {
    int32_t r = RandomDraw();
    float d = (float)((double)r * (double)RampScale * (double)state->rampSpan + (double)state->rampBase);
    double v = 1.0;
    for (int e = 0; e < PaletteEntries; e++) {
        if (v > (double)RampFloor) {
            for (int c = 0; c < 3; c++) state->channels[c][e] = (BYTE)(int32_t)((double)state->channels[c][e] * v);
        } else {
            v = 1.0;
        }
        v = v * (double)d;
    }
}

void PaletteGenerate(PaletteState* state) {
    state->nextRenewal = GetTickCount() + (uint32_t)state->renewalInterval;
    if (state->imageInProgress == 0) WaveTableGenerate(state->coarseWaves);
    // A record whose spread was never set (0) would divide by zero here;
    // such a spread counts as 1, the smallest the engine accepts.
    int32_t spread = state->spread >= 1 ? state->spread : 1;
    for (int c = 0; c < 3; c++) {
        state->frequency[c] = RandomDraw() % spread + 2;
        state->phase[c] = RandomDraw() % PaletteEntries;
        state->sampleIndex[c] = 0;
    }
    state->envelopeFrequency = (int16_t)(RandomDraw() % 15 + 5);
    for (int e = 0; e < PaletteEntries; e++)
        for (int c = 0; c < 3; c++) PaletteChannelSample(state, (int16_t)c, (int16_t)e);
    if (state->applyRamp) {
        PaletteRamp(state);
        state->rotating = 1;
    } else {
        state->rotating = 0;
    }
}
