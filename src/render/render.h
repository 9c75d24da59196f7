// The image renderer: image set-up, image kinds, coordinate warps,
// progressive drawing and tear-down. The saver window drives it: ClearScreen
// and ImageSetup when its engine starts, RenderStep on every timer message,
// RenderShutdown when the window is destroyed. It draws into SaverDC
// (common/records.h) with the colours of its palette engine.
#pragma once

#include "palette/palette.h"
#include "platform/win16.h"

enum { RenderMaxWaves = 31, DibHeaderBytes = 1064, RenderWrapColumns = 704 };

// ---- the renderer's record --------------------------------------------------
// Written by ImageSetup: at the first image the buffers, their blocks, the
// screen size (maxX, maxY) and the palette engine; at every image the random
// parameters and the two sum tables, and the drawing position back at row 0
// of the 16-pixel pass. RenderStep moves the position (currentRow,
// blockSize) and counts finished images; ComputeRow writes rowBuffer,
// rowWaves, `alternate` and (kind 18) `shift` as the rules change them.
// Read by the image kinds, the warps and the drawing steps; tests and tools
// set fields by hand and read started, rowBuffer and imagesCompleted. Lives
// for the process: RenderShutdown gives the buffers and the engine back and
// clears started, and the next ImageSetup starts a new run.
struct RenderStateRecord {
    int16_t started; // 1 from the first ImageSetup, even a failed one, to RenderShutdown
    PaletteState* palette;
    int16_t maxX;
    int16_t maxY;
    int16_t* columnSums; // maxX + 2 entries
    int16_t* rowSums;    // maxY + 2 entries
    BYTE* rowBuffer;     // the row's colour indices, maxX + 2 entries
    BYTE* dibHeader;     // DibHeaderBytes: a one-row 8-bit DIB with palette-index colours
    HLOCAL columnSumsBlock;
    HLOCAL rowSumsBlock;
    HLOCAL rowBufferBlock;
    HLOCAL dibHeaderBlock;
    uint32_t nextImageTime;  // tick count at which drawing goes on (after the pause between images)
    int32_t imageDuration;   // ms
    int32_t paletteInterval; // ms between palette animation steps
    int16_t waveCount;
    int16_t imageKind; // 0 to 20; ComputeRow draws nothing for any other value
    int16_t columnPhase;
    int16_t rowPhase;
    float columnScale;
    float rowScale;
    float columnDivisors[RenderMaxWaves];
    float rowDivisors[RenderMaxWaves];
    int16_t rowWaves[RenderMaxWaves]; // kinds 6 to 8: W(currentRow / rowDivisors[i]) of the row last computed
    int16_t bandWidth;
    int16_t xorDivisor;
    uint8_t shift;
    int16_t alternate;
    int16_t warpEnabled;
    int16_t warpKind;
    float warpScale;
    int32_t currentRow;
    int16_t blockSize; // the pass: 16, 8, then 1 (2 on a display without a palette)
    // Not part of the drawing rules: how many images have had their last
    // pass drawn in this run (tools and tests watch it).
    uint32_t imagesCompleted;
};

extern RenderStateRecord RenderState;

// ---- the per-image caches ---------------------------------------------------
// Values that do not change from row to row of an image, so that the row
// loops of the image kinds read them instead of computing them per pixel:
// the column wave values W(x / columnDivisors[i]) of the kinds that sample
// the wave table per pixel, one block per wave; the column-sum entries at
// (2 x) mod maxX of kind 8; the column sums in mirrored order (entry x holds
// columnSums[maxX - x]); kinds 2, 5 and 17's colTerm of every column; and
// for kind 14 the column sums continued past maxX, entry i holding
// columnSums[i mod maxX], for RenderWrapColumns entries beyond the row.
// Their blocks are taken by the first ImageSetup, after the renderer's
// buffers (a missing block only means the direct computation, with the same
// indices), and given back by RenderShutdown. Filled by ComputeRow at the
// first row of every image and whenever cachedImage is 0, the column wave
// tables as far as the image's kind reads them. Read by ComputeRow only, and
// through cacheSerial by the caches kept outside this record. ImageSetup,
// and any code that changes WaveTable, the divisors, columnScale or the sums
// by hand, sets cachedImage to 0. Tests set the pointers by hand to give the
// renderer caches of their own.
struct RenderCachesRecord {
    HLOCAL columnWaveBlocks[RenderMaxWaves];
    int16_t* columnWaves[RenderMaxWaves];
    HLOCAL doubledColumnBlock;
    int16_t* doubledColumnSums;
    HLOCAL mirroredColumnBlock;
    int16_t* mirroredColumnSums;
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
    // record (the warp's per-image column factors, the warped wave rows'
    // row pairs) are valid only while cachedImage is 1 and this is the
    // number they were filled under.
    uint32_t cacheSerial;
};

extern RenderCachesRecord RenderCaches;

// Called, when set, each time the last pass of an image has been drawn,
// before the next image is set up (moiray-render snapshots there).
extern void (*RenderImageFinishedHook)();
// Called, when set, with every row ComputeRow has just put in rowBuffer
// (row currentRow of the pass blockSize), before it is drawn (moiray-soak
// checks its indices there).
extern void (*RenderRowComputedHook)();

// 1 (the default) lets the renderer use its AVX2 loops where the processor
// has them; 0 keeps it on the plain loops, which give the same indices
// (tests compare the two).
extern int16_t RenderAllowAvx2;

// ---- the saver window's calls -----------------------------------------------

// Fill the saver window's client area (SaverSettings' screen size) with
// black: before the first image, and by RenderShutdown at the end.
void ClearScreen();
// Set up the next image. The first call of a run (started is 0) also takes
// the buffers, the caches and the palette engine, chooses the palette mode
// and generates the first palette. When that fails it reports "Could not
// allocate buffers" (OutputDebugString) and marks the run started, so that
// RenderShutdown frees what was had; nothing is drawn in that run, and
// later calls do nothing. RenderStep calls it again after each finished
// image.
void ImageSetup();
// One drawing step, on every timer message of the saver window: the palette
// animation's tick, then (once the pause between images is over) one row of
// the current pass computed and drawn. Always 1; after a failed set-up it
// does nothing.
INT RenderStep();
// End the run: the buffers and caches given back, the screen cleared, the
// palette engine destroyed, SaverDC released. Always 1. The saver window
// calls it when it is destroyed after a started engine.
INT RenderShutdown();
// 1 when the buffers and the palette engine of this run exist, so that rows
// can be computed and drawn.
int RenderReady();

// ---- a row and its warp -----------------------------------------------------
// RenderStep's row, and the warps it is drawn through; tests and benchmarks
// call them directly.

// Row currentRow of the current image into rowBuffer (maxX + 1 indices
// below 235), by the rules of imageKind and, when warpEnabled, through the
// warp. Nothing happens for a kind outside 0 ... 20, a row outside the
// screen or a run without buffers.
void ComputeRow();
// The warped coordinates of the pixel (*x, *y) by warp kind `kind` (0 to 2,
// anything else is 3), in place, one pixel at a time as the rules read.
void WarpCoordinates(int32_t* x, int32_t* y, int16_t kind);
// WarpCoordinates with warpKind for the pixels first ... first + count - 1
// of row y, into xs[0 ... count - 1] and ys[0 ... count - 1].
void WarpRow(int32_t y, int32_t first, int32_t count, int32_t* xs, int32_t* ys);
// The same for the whole row y at once, where the AVX2 way can do it: 1
// with *xs and *ys pointing at entries 0 ... maxX, which stay valid until
// the next call of WarpRow or WarpWholeRow and all lie on the screen; 0
// (nothing computed) otherwise.
int WarpWholeRow(int32_t y, const int32_t** xs, const int32_t** ys);
