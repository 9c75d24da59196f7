// Image kinds: one row of colour indices from the two wave-sum tables, and
// which way each row takes.
//
// Two ways through a row give the same indices. The direct way
// (kind_rules.cpp) goes pixel by pixel from right to left, exactly as the
// rules read; it serves warped rows (whose coordinates are bent a strip at a
// time first) and any row whose conditions below (FastRowPossible) do not
// hold. Unwarped rows otherwise run one loop per kind over the whole row,
// shaped so that the compiler vectorises it (row_loops.cpp; the build
// targets plain x86-64, and target_clones adds an AVX2 copy of each kind's
// function, chosen at run time). Where even the AVX2 copy would keep wider
// lanes than the values need (the band, candidate, three-sum and XOR kinds),
// the loop is written out with AVX2 intrinsics (row_loops_avx2.cpp), used
// when the processor has AVX2; warped rows of the wave kinds 6, 7 and 8 have
// such a loop as well (warped_rows_avx2.cpp). RenderAllowAvx2 = 0 keeps every
// row on the plain loops. The loops read the per-image caches of
// image_caches.cpp; their shared arithmetic is in render_internal.h.
//
// `alternate` is known per pixel from its parity: the row is computed from
// x = maxX down to 0, so pixel x sees the flag's starting value XOR
// ((maxX - x) & 1); after a row loop the flag and kind 18's shift are set to
// what the last pixel, x = 0, leaves.
#include "render/render_internal.h"

namespace {

// Divisors as the set-up makes them are at least 1; a record filled some
// other way with 0 or less is read as 1 so that nothing divides by zero.
inline int32_t SafeDivisor(int32_t d) { return d < 1 ? 1 : d; }

// Whether this processor runs the AVX2 loops (asked once), and they are
// allowed.
int HasAvx2() {
    static const int avx2 = __builtin_cpu_supports("avx2");
    return avx2 && RenderAllowAvx2;
}

// Whether an unwarped row of the kind can run its row loop: every cache it
// reads is there, and the image's sums lie where the loop's narrower
// arithmetic gives exactly the results of the rules.
int FastRowPossible(int32_t kind) {
    const RenderStateRecord& rs = RenderState;
    const RenderCachesRecord& rc = RenderCaches;
    if (rc.mirroredColumnSums == 0 || (kind == 8 && rc.doubledColumnSums == 0)) {
        return 0;
    }
    if ((kind == 2 || kind == 5 || kind == 17) && rc.columnTerms == 0) {
        return 0;
    }
    if (kind == 14) {
        return rc.extendedColumnSums != 0 && rc.sumsInRange && rs.shift >= 6;
    }
    // Kinds whose values could be negative with sums the set-up never makes,
    // and the band kinds (whose 16-bit division needs f below 2^15 and a
    // band width of 2 or more), leave such images to the direct way.
    if ((kind <= 2 || kind == 9 || kind == 17 || kind == 15) && !rc.sumsInRange) {
        return 0;
    }
    if (kind == 4 && !rc.sumsBounded) {
        return 0;
    }
    if ((kind == 1 || kind == 4 || kind == 15 || kind == 7 || kind == 8) && rs.bandWidth < 2) {
        return 0;
    }
    if (kind >= 6 && kind <= 8 && !rc.wavesBounded) {
        return 0;
    }
    return !UsesColumnWaves(kind) || ColumnWavesReady(kind);
}

// The multiplier and the shift of Band16 for a band width.
void BandMultiplier(int32_t bandWidth, RowValues* r) {
    const int32_t d = SafeDivisor(bandWidth);
    int32_t l = 0;
    while ((1 << l) < d) {
        l++;
    }
    r->bandMagic = (int32_t)((((int64_t)1 << (15 + l)) + d - 1) / d);
    r->bandPost = l - 1 < 0 ? 0 : l - 1;
}

// Whether a warped row of kind 6, 7 or 8 can run its AVX2 loop: the column
// wave tables are there, the waves lie where P stays below 2^15, the band
// width is one that the band multiplier divides by, and (kind 8) the
// remainders have a modulus.
int WarpedWavesPossible(int32_t kind) {
    const RenderStateRecord& rs = RenderState;
    const RenderCachesRecord& rc = RenderCaches;
    if (!rc.wavesBounded || !ColumnWavesReady(kind) || rc.mirroredColumnSums == 0 ||
        (kind == 8 && rc.doubledColumnSums == 0) || rs.maxX + 1 > WarpedColumnsMax || rs.maxY + 1 > WarpedColumnsMax) {
        return 0;
    }
    if (kind != 6 && rs.bandWidth < 2) {
        return 0;
    }
    return kind != 8 || (rs.maxX >= 1 && rs.maxY >= 1);
}

// The records of a row loop for row y: its tables, its values, and the row
// waves of kinds 6, 7 and 8 (set in RenderState.rowWaves before).
void FillRowRecords(int32_t y, int32_t waves, int32_t rowTerm, RowTables* t, RowValues* r, int32_t* rowWaves) {
    const RenderStateRecord& rs = RenderState;
    const RenderCachesRecord& rc = RenderCaches;
    t->columns = rs.columnSums;
    t->mirrored = rc.mirroredColumnSums;
    t->doubled = rc.doubledColumnSums;
    t->extended = rc.extendedColumnSums;
    t->terms = rc.columnTerms;
    t->waves = rc.columnWaves;
    t->out = rs.rowBuffer;
    r->maxX = rs.maxX;
    r->shift = rs.shift;
    r->rowHere = rs.rowSums[y];
    r->rowMirror = rs.rowSums[rs.maxY - y];
    r->rowDoubled = rs.rowSums[WrapIndex(2 * y, rs.maxY)];
    r->rowTerm = rowTerm;
    r->y = y;
    r->start = rs.alternate & 1;
    r->rowWave0 = RenderWaveAt((double)y / (double)rs.rowDivisors[0]);
    r->rowWave1 = RenderWaveAt((double)y / (double)rs.rowDivisors[1]);
    r->xorMagic = 65536 / SafeDivisor(rs.xorDivisor) + 1;
    BandMultiplier(rs.bandWidth, r);
    r->waveCount = waves;
    r->bandWidth = (float)SafeDivisor(rs.bandWidth);
    r->waveDivisor = (float)waves;
    for (int32_t c = 0; c < 8; c++) {
        r->candidates[c] = rs.rowSums[WrapIndex(100 * c + y, rs.maxY)];
    }
    for (int32_t i = 0; i < waves; i++) {
        rowWaves[i] = rs.rowWaves[i];
    }
}

// The record of the direct way for row y.
DirectRow DirectRowOf(int32_t kind, int32_t y, int32_t waves, int32_t rowTerm) {
    const RenderStateRecord& rs = RenderState;
    DirectRow r;
    r.rows = rs.rowSums;
    r.columns = rs.columnSums;
    r.maxX = rs.maxX;
    r.maxY = rs.maxY;
    r.y = y;
    r.rowTerm = rowTerm;
    r.bandWidth = SafeDivisor(rs.bandWidth);
    r.xorDivisor = SafeDivisor(rs.xorDivisor);
    r.waves = waves;
    r.columnWaves = ColumnWavesReady(kind) ? RenderCaches.columnWaves : 0;
    return r;
}

} // namespace

int16_t RenderAllowAvx2 = 1;

void ComputeRow() {
    RenderStateRecord& rs = RenderState;
    const int32_t kind = rs.imageKind;
    if (kind < 0 || kind > 20) {
        return; // no pixels: the row keeps what it holds
    }
    const int32_t y = rs.currentRow;
    if (rs.rowBuffer == 0 || rs.rowSums == 0 || rs.columnSums == 0 || WaveTable == 0 || y < 0 || y > rs.maxY ||
        rs.maxX < 0) {
        return;
    }
    int32_t waves = rs.waveCount;
    if (waves < 1) {
        waves = 1;
    } else if (waves > RenderMaxWaves) {
        waves = RenderMaxWaves;
    }
    int32_t rowTerm = 0;
    if (kind == 2 || kind == 5 || kind == 17) {
        rowTerm = RenderTruncate((double)y * (double)rs.rowScale) % 235;
    }
    if (kind >= 6 && kind <= 8) {
        for (int32_t i = waves - 1; i >= 0; i--) {
            rs.rowWaves[i] = RenderWaveAt((double)y / (double)rs.rowDivisors[i]);
        }
    }

    RefreshCaches(kind);
    const int unwarpedLoop = !rs.warpEnabled && FastRowPossible(kind);
    const int warpedLoop = rs.warpEnabled && kind >= 6 && kind <= 8 && HasAvx2() && WarpedWavesPossible(kind);
    if (!unwarpedLoop && !warpedLoop) {
        DirectComputeRow(DirectRowOf(kind, y, waves, rowTerm), kind);
        return;
    }
    RowTables t;
    RowValues r;
    int32_t rowWaves[RenderMaxWaves];
    FillRowRecords(y, waves, rowTerm, &t, &r, rowWaves);
    if (unwarpedLoop) {
        const RowFunction avx2 = HasAvx2() ? Avx2RowLoops[kind] : 0;
        (avx2 != 0 ? avx2 : PortableRowLoops[kind])(t, r, rowWaves);
        if (kind == 10 || kind >= 15) {
            // One toggle per pixel: maxX + 1 toggles in all.
            int32_t end = r.start ^ ((rs.maxX + 1) & 1);
            if (kind == 18) {
                // The shift of the row's last pixel, x = 0.
                rs.shift = (uint8_t)((r.start ^ (rs.maxX & 1)) ? 7 : 5);
            }
            rs.alternate = (int16_t)end;
        }
        return;
    }
    const DirectRow direct = DirectRowOf(kind, y, waves, rowTerm);
    if (!WarpedWaveRow(kind, t, r, rowWaves, direct)) {
        DirectComputeRow(direct, kind);
    }
}
