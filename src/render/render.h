// The image renderer: image set-up, image kinds, coordinate warps,
// progressive drawing and tear-down.
#pragma once

#include "palette/palette.h"
#include "platform/win16.h"

enum { RenderMaxWaves = 31, DibHeaderBytes = 1064, RenderWrapColumns = 704 };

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
    // Per-run caches of values that do not change from row to row of an
    // image: the column wave values W(x / columnDivisors[i]) of the kinds
    // that sample the wave table per pixel, one block per wave; the
    // column-sum entries at (2 x) mod maxX of kind 8; and the column sums
    // in mirrored order (entry x holds columnSums[maxX - x]); and the two
    // below. Allocated with the other buffers, after them (a missing block
    // only means the direct computation, with the same indices); rebuilt at
    // the first row of every image. Code that changes WaveTable, the
    // divisors, columnScale or the sums by hand sets cachedImage to 0.
    HLOCAL columnWaveBlocks[RenderMaxWaves];
    int16_t* columnWaves[RenderMaxWaves];
    HLOCAL doubledColumnBlock;
    int16_t* doubledColumnSums;
    HLOCAL mirroredColumnBlock;
    int16_t* mirroredColumnSums;
    // Kinds 2, 5 and 17: colTerm of every column. Kind 14: the column sums
    // continued past maxX, entry i holding columnSums[i mod maxX], for
    // RenderWrapColumns entries beyond the row.
    HLOCAL columnTermBlock;
    BYTE* columnTerms;
    HLOCAL extendedColumnBlock;
    int16_t* extendedColumnSums;
    int16_t sumsInRange;  // every sum of the image is 0 or more, and no two overflow
    int16_t sumsBounded;  // no two sums of the image overflow, whatever their signs
    int16_t wavesBounded; // every WaveTable entry lies within -16383 ... 16383
    int16_t cachedWaves;  // how many columnWaves entries the cache holds
    int16_t cachedImage;  // 1 while the caches hold the current image
    // The number of the caches' latest fill, new with every fill (never 0,
    // and never repeated within a run of the process, so clearing the
    // record cannot bring an old number back): caches kept outside this
    // record (the warp's per-image column factors) are valid only while
    // cachedImage is 1 and this is the number they were filled under.
    uint32_t cacheSerial;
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
// WarpCoordinates with warpKind for the pixels first ... first + count - 1
// of row y, into xs[0 ... count - 1] and ys[0 ... count - 1].
void WarpRow(int32_t y, int32_t first, int32_t count, int32_t* xs, int32_t* ys);
// The same for the whole row y at once, where the AVX2 way can do it: 1
// with *xs and *ys pointing at entries 0 ... maxX, which stay valid until
// the next call of WarpRow or WarpWholeRow; 0 (nothing computed) otherwise.
int WarpWholeRow(int32_t y, const int32_t** xs, const int32_t** ys);
INT RenderStep();
INT RenderShutdown();

// 1 (the default) lets the renderer use its AVX2 loops where the processor
// has them; 0 keeps it on the plain loops, which give the same indices
// (tests compare the two).
extern int16_t RenderAllowAvx2;

// Shared by the set-up and the image kinds: W(t), the wave-table entry at t
// truncated toward zero and reduced modulo 2048 (see image_setup.cpp).
int16_t RenderWaveAt(double t);
// t truncated toward zero to a 32-bit integer; 0 for a value a 32-bit
// integer cannot hold (never reached with the set-up's own values).
int32_t RenderTruncate(double t);
// 1 when the buffers and the palette engine of this run exist.
int RenderReady();
