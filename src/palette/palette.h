// The palette engine: wave tables, the palette state and the synthesis of
// colour channels, and their animation.
#pragma once

#include "platform/win16.h"

enum { PaletteEntries = 235, WaveTableLength = 2048 };

// One period of a sine, 2048 entries, shifted by one sample (see sine_table.cpp).
extern const int16_t SineTable[WaveTableLength];
// The working wave table; 0 until PaletteCreate allocates it.
extern int16_t* WaveTable;
extern HLOCAL waveTableBlock;

struct PaletteState {
    LOGPALETTE* logPalette;
    HLOCAL stateBlock;
    HLOCAL logPaletteBlock;
    BYTE channels[3][PaletteEntries];
    BYTE fadeFrom[3][PaletteEntries];
    BYTE fadeTo[3][PaletteEntries];
    int32_t sampleIndex[3];
    int32_t frequency[3];
    int32_t phase[3];
    int32_t drift[3];
    uint32_t fadePosition;
    uint32_t fadeStep;
    int32_t renewalInterval;
    uint32_t nextRenewal;
    uint32_t nextStep;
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
    int16_t canAnimate;
    int16_t noPaletteDevice;
    int16_t rotating;
    int16_t crossFading;
    HDC deviceContext;
};

// Engine globals.
extern HPALETTE paletteHandle;
extern HPALETTE previousPalette;
extern int16_t currentEffect; // 4 at program start

void WaveTableGenerate(int16_t coarse);

// 0 when memory, the palette object or the device context cannot be had;
// then nothing is left allocated or selected.
PaletteState* PaletteCreate(HDC dc);
INT PaletteDestroy(PaletteState* state);
void PaletteChooseMode(PaletteState* state, int16_t effect, int16_t shifted);
void PaletteSetSpread(PaletteState* state, int16_t spread);
void PaletteSetFade(PaletteState* state, float rampBase, float rampSpan);
void PaletteGenerate(PaletteState* state);
void PaletteChannelSample(PaletteState* state, int16_t channel, int16_t entry);

void PaletteTick(PaletteState* state, int32_t interval);
void PaletteStep(PaletteState* state);
void PaletteShiftChannel(PaletteState* state, int16_t channel);
