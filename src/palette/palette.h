// The palette engine: wave tables, the palette state and the synthesis of
// colour channels, and their animation. The renderer drives it: it creates
// the engine at the first image of a run, chooses its mode and parameters
// at the image set-ups, ticks it at every drawing step and destroys it at
// the end of the run. The engine colours the 235 reserved entries of one
// logical palette, which the renderer's rows index.
#pragma once

#include "platform/win16.h"

enum { PaletteEntries = 235, WaveTableLength = 2048 };

// One period of a sine, 2048 entries, shifted by one sample (see
// sine_table.cpp). Constant; read by the wave table's generation, the fade
// envelope and the renderer's warps.
extern const int16_t SineTable[WaveTableLength];

// ---- the working wave table -------------------------------------------------
// Allocated by PaletteCreate when it is 0 (its block in waveTableBlock),
// rewritten by WaveTableGenerate, read by the colour synthesis and by the
// renderer's wave sums and image kinds. PaletteDestroy frees it and sets
// both back to 0. Tests may point WaveTable at a table of their own.
extern int16_t* WaveTable;
extern HLOCAL waveTableBlock;

// ---- the engine's record ----------------------------------------------------
// Made by PaletteCreate in a block of its own (stateBlock; the logical
// palette's block is logPaletteBlock), and lives until PaletteDestroy frees
// it. The engine's calls write it; besides them the renderer writes
// renewalInterval (the Tweak setting, at every image set-up) and
// imageInProgress (1 while a row of an image is being drawn, so that a
// renewal keeps the wave table the image is drawn from), and reads
// coarseWaves and noPaletteDevice. Tests and benchmarks set fields by hand.
struct PaletteState {
    LOGPALETTE* logPalette;
    HLOCAL stateBlock;
    HLOCAL logPaletteBlock;
    BYTE channels[3][PaletteEntries]; // red, green, blue of every entry
    BYTE fadeFrom[3][PaletteEntries]; // a cross-fade's channels before and after the renewal
    BYTE fadeTo[3][PaletteEntries];
    int32_t sampleIndex[3];
    int32_t frequency[3];
    int32_t phase[3];
    int32_t drift[3];      // entries each channel moves per step, either way
    uint32_t fadePosition; // 0 ... 255 through a cross-fade
    uint32_t fadeStep;
    int32_t renewalInterval; // ms from one generation to the next renewal
    uint32_t nextRenewal;    // tick count of the next renewal
    uint32_t nextStep;       // tick count after which the next animation step is due
    float rampBase;
    float rampSpan;
    int16_t spread;
    int16_t envelopeFrequency;
    int16_t imageInProgress;
    int16_t shifted;
    int16_t applyFade;
    int16_t applyRamp;
    int16_t coarseWaves;
    int16_t randomEvents;
    int16_t canAnimate;      // once 0 (no RC_PALETTE), steps only renew and upload nothing
    int16_t noPaletteDevice; // fewer than 8 bits per pixel: the renderer fills blocks with brushes
    int16_t rotating;
    int16_t crossFading;
    HDC deviceContext;
};

// ---- the engine's globals ---------------------------------------------------
// The logical palette object, selected into the device context by
// PaletteCreate and animated by every step; 0 outside a run. Tests and tools
// map its entries to system-palette indices through it.
extern HPALETTE paletteHandle;
// The palette that was selected before, restored by PaletteDestroy.
extern HPALETTE previousPalette;
// The palette effect in use: 0 ramp, 1 fade, 2 smooth, 3 coarse, 4 random.
// 4 at program start; PaletteChooseMode sets it, and it stays from one run
// to the next.
extern int16_t currentEffect;

// ---- the engine's calls -----------------------------------------------------

// Rewrite the wave table with a random variant: the sine, a triangle or a
// smoothed staircase; with `coarse`, the first two get smoothed bumps.
// Called by PaletteGenerate while no image is in progress; nothing happens
// before PaletteCreate has made the table.
void WaveTableGenerate(int16_t coarse);

// Create the engine for the device context `dc` (the renderer's first image
// set-up passes SaverDC): the wave table (unless one exists), the record,
// the logical palette of 235 reserved entries, selected and realised. 0 when
// memory, the palette object or the device context cannot be had; then
// nothing is left allocated or selected.
PaletteState* PaletteCreate(HDC dc);
// Destroy the engine at the end of a run (RenderShutdown): the wave table
// freed, the previous palette selected and realised again, the palette
// object deleted, the record freed; `state` must not be used afterwards. A
// state of 0 frees the wave table only. Always 1.
INT PaletteDestroy(PaletteState* state);
// Choose how the channels are made and moved: `effect` 0 to 4 (as
// currentEffect; -1 keeps the current one), `shifted` 1 for channels that
// drift 1 to 3 entries either way per step, 0 for a drift of 1. Called by
// the first image set-up with the Effect and Shifted settings, and by every
// renewal with -1.
void PaletteChooseMode(PaletteState* state, int16_t effect, int16_t shifted);
// The range of the channels' frequencies at the next generation (2 to
// spread + 1); the renderer passes 2 ... 7 at every image set-up.
void PaletteSetSpread(PaletteState* state, int16_t spread);
// The ramp's decay per entry at the next generation, drawn from rampBase
// ... rampBase + rampSpan; set at every image set-up.
void PaletteSetFade(PaletteState* state, float rampBase, float rampSpan);
// A fresh set of channels (and, while no image is in progress, a new wave
// table), with the ramp applied when the mode asks for it; the next renewal
// falls renewalInterval from now. Called by the first image set-up and by
// every renewal.
void PaletteGenerate(PaletteState* state);
// The engine's own: the next sample of one channel into one entry, from the
// wave table (and the fade envelope when applyFade). Used by the generation
// and by the drift.
void PaletteChannelSample(PaletteState* state, int16_t channel, int16_t entry);

// Called by the renderer at every drawing step with its animation interval
// (ms): one animation step once the previous one is more than `interval`
// ago, with the engine's rare random events (the drifts reversed, the
// samples moved).
void PaletteTick(PaletteState* state, int32_t interval);
// One animation step: a renewal (new mode and channels, cross-faded in) when
// it is due, then the cross-fade, the rotation of a ramp, or the drift of
// every channel, and all 235 entries uploaded with AnimatePalette.
void PaletteStep(PaletteState* state);
// Move one channel by its drift, with new samples where entries came free
// (the drift step of PaletteStep).
void PaletteShiftChannel(PaletteState* state, int16_t channel);
