// The image renderer: image set-up, image kinds, coordinate warps,
// progressive drawing and tear-down.
#pragma once

#include "palette/palette.h"
#include "platform/win16.h"

enum { RenderMaxWaves = 31, DibHeaderBytes = 1064 };

struct RenderStateRecord {
    int16_t started;
    PaletteState* palette;
    int16_t maxX;
    int16_t maxY;
    int16_t* columnSums;
    int16_t* rowSums;
    BYTE* rowBuffer;
    BYTE* dibHeader;
    HLOCAL columnSumsBlock;
    HLOCAL rowSumsBlock;
    HLOCAL rowBufferBlock;
    HLOCAL dibHeaderBlock;
    uint32_t nextImageTime;
    int32_t imageDuration;
    int32_t paletteInterval;
    int16_t waveCount;
    int16_t imageKind;
    int16_t columnPhase;
    int16_t rowPhase;
    float columnScale;
    float rowScale;
    float columnDivisors[RenderMaxWaves];
    float rowDivisors[RenderMaxWaves];
    int16_t rowWaves[RenderMaxWaves];
    int16_t bandWidth;
    int16_t xorDivisor;
    uint8_t shift;
    int16_t alternate;
    int16_t warpEnabled;
    int16_t warpKind;
    float warpScale;
    int32_t currentRow;
    int16_t blockSize;
    // Not part of the drawing rules: how many images have had their last
    // pass drawn in this run (tools and tests watch it).
    uint32_t imagesCompleted;
};

extern RenderStateRecord RenderState;

// Called, when set, each time the last pass of an image has been drawn,
// before the next image is set up (moiray-render snapshots there).
extern void (*RenderImageFinishedHook)();

void ClearScreen();
INT AllocateBuffers();
void ImageSetup();
void ComputeRow();
void WarpCoordinates(int32_t* x, int32_t* y, int16_t kind);
INT RenderStep();
INT RenderShutdown();
