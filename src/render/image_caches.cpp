// Image kinds, the per-image caches (RenderCaches, see render.h): they
// replace the reversed, strided and data-chosen reads of the rules with
// reads in column order, and the per-pixel divisions W(x / columnDivisors[i])
// with table reads. Their blocks are taken once per run; their contents are
// filled at the first row of every image.
#include "render/render_internal.h"

RenderCachesRecord RenderCaches;

// The caches are an optimisation of the image kinds: a block that cannot be
// had is left out and those rows are computed directly, with the same result.
void AllocateCaches() {
    RenderCachesRecord& rc = RenderCaches;
    long columns = (long)RenderState.maxX + 2;
    for (int i = 0; i < RenderMaxWaves; i++) {
        rc.columnWaves[i] = (int16_t*)AllocateBuffer(&rc.columnWaveBlocks[i], columns * 2);
        if (rc.columnWaves[i] == 0) {
            break;
        }
    }
    rc.doubledColumnSums = (int16_t*)AllocateBuffer(&rc.doubledColumnBlock, columns * 2);
    rc.mirroredColumnSums = (int16_t*)AllocateBuffer(&rc.mirroredColumnBlock, columns * 2);
    rc.columnTerms = (BYTE*)AllocateBuffer(&rc.columnTermBlock, columns);
    rc.extendedColumnSums = (int16_t*)AllocateBuffer(&rc.extendedColumnBlock, (columns + RenderWrapColumns) * 2);
    rc.cachedWaves = 0;
    rc.cachedImage = 0;
}

void FreeCaches() {
    RenderCachesRecord& rc = RenderCaches;
    for (int i = 0; i < RenderMaxWaves; i++) {
        FreeBuffer(&rc.columnWaveBlocks[i], rc.columnWaves[i]);
    }
    FreeBuffer(&rc.doubledColumnBlock, rc.doubledColumnSums);
    FreeBuffer(&rc.mirroredColumnBlock, rc.mirroredColumnSums);
    FreeBuffer(&rc.columnTermBlock, rc.columnTerms);
    FreeBuffer(&rc.extendedColumnBlock, rc.extendedColumnSums);
    rc.cachedWaves = 0;
    rc.cachedImage = 0;
}

// Fill the per-image caches for the current image. They hold values that
// depend on WaveTable, the divisors, the column scale and columnSums only,
// so one fill serves every row of the image.
void RefreshCaches(int32_t kind) {
    const RenderStateRecord& rs = RenderState;
    RenderCachesRecord& rc = RenderCaches;
    const int32_t maxX = rs.maxX;
    if (rc.cachedImage == 0 || (rs.currentRow == 0 && rs.blockSize == 16)) {
        if (rc.mirroredColumnSums != 0) {
            for (int32_t x = 0; x <= maxX; x++) {
                rc.mirroredColumnSums[x] = rs.columnSums[maxX - x];
            }
        }
        if (rc.doubledColumnSums != 0) {
            for (int32_t x = 0; x <= maxX; x++) {
                rc.doubledColumnSums[x] = rs.columnSums[WrapIndex(2 * x, maxX)];
            }
        }
        if (rc.columnTerms != 0) {
            for (int32_t x = 0; x <= maxX; x++) {
                rc.columnTerms[x] = (BYTE)ColumnTerm(x);
            }
        }
        if (rc.extendedColumnSums != 0) {
            for (int32_t i = 0; i <= maxX + RenderWrapColumns; i++) {
                rc.extendedColumnSums[i] = rs.columnSums[WrapIndex(i, maxX)];
            }
        }
        int32_t lowest = 0, highestRow = 0, highestColumn = 0, largestRow = 0, largestColumn = 0;
        for (int32_t y = 0; y <= rs.maxY; y++) {
            lowest = rs.rowSums[y] < lowest ? rs.rowSums[y] : lowest;
            highestRow = rs.rowSums[y] > highestRow ? rs.rowSums[y] : highestRow;
            largestRow = Magnitude(rs.rowSums[y]) > largestRow ? Magnitude(rs.rowSums[y]) : largestRow;
        }
        for (int32_t x = 0; x <= maxX; x++) {
            lowest = rs.columnSums[x] < lowest ? rs.columnSums[x] : lowest;
            highestColumn = rs.columnSums[x] > highestColumn ? rs.columnSums[x] : highestColumn;
            largestColumn = Magnitude(rs.columnSums[x]) > largestColumn ? Magnitude(rs.columnSums[x]) : largestColumn;
        }
        rc.sumsInRange = (int16_t)(lowest >= 0 && highestRow + highestColumn <= 32767);
        rc.sumsBounded = (int16_t)(largestRow + largestColumn <= 32767);
        int32_t largestWave = 0;
        for (int32_t i = 0; i < WaveTableLength; i++) {
            largestWave = Magnitude(WaveTable[i]) > largestWave ? Magnitude(WaveTable[i]) : largestWave;
        }
        rc.wavesBounded = (int16_t)(largestWave <= 16383);
        rc.cachedWaves = 0;
        rc.cachedImage = 1;
        // a number no earlier fill had, even after the record was cleared
        static uint32_t fills = 0;
        fills = fills == 0xFFFFFFFFu ? 1 : fills + 1;
        rc.cacheSerial = fills;
    }
    const int32_t needed = WavesNeeded(kind);
    if (rc.cachedWaves < needed) {
        int32_t filled = rc.cachedWaves;
        for (int32_t i = filled; i < needed && rc.columnWaves[i] != 0; i++) {
            for (int32_t x = 0; x <= maxX; x++) {
                // A zero divisor (kinds 16 and 20 of a one-wave image before
                // any two-wave image) gives an infinite or undefined quotient,
                // which RenderWaveAt takes as 0: entry 0 of the table.
                rc.columnWaves[i][x] = RenderWaveAt((double)x / (double)rs.columnDivisors[i]);
            }
            filled++;
        }
        rc.cachedWaves = (int16_t)filled;
    }
}
