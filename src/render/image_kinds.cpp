// Image kinds: one row of colour indices from the two wave-sum tables.
//
// Two ways through a row give the same indices. The direct way goes pixel by
// pixel from right to left, exactly as the rules read; it serves warped
// rows (whose coordinates are bent a strip at a time first) and any row
// whose conditions below do not hold. Unwarped rows otherwise run one loop
// per kind over the whole row, shaped so that the compiler vectorises it
// (the build targets plain x86-64; target_clones adds an AVX2 copy of each
// kind's function, chosen at run time). Where even the AVX2 copy would keep
// wider lanes than the values need (the band, candidate, three-sum and XOR
// kinds), the loop is written out with AVX2 intrinsics, used when the
// processor has AVX2; warped rows of the wave kinds 6, 7 and 8 have such a
// loop as well (see there). RenderAllowAvx2 = 0 keeps every row on the
// plain loops.
//
// - `alternate` is known per pixel from its parity: the row is computed from
//   x = maxX down to 0, so pixel x sees the flag's starting value XOR
//   ((maxX - x) & 1); the flag and kind 18's shift are set afterwards to
//   what the last pixel, x = 0, leaves.
// - Per-image caches (see RenderStateRecord) replace the reversed, strided
//   and data-chosen reads of the rules with reads in column order, and the
//   per-pixel divisions W(x / columnDivisors[i]) with table reads.
// - Most kinds run in 16-bit lanes. The set-up's sums lie in 0 ... 16383
//   (-16383 ... 16383 for kinds 3 to 8), so every value fits in 16 bits;
//   an image whose sums do not (a record filled by other means) takes the
//   direct way (flags sumsInRange, sumsBounded, wavesBounded).
// - Divisions by a run-time divisor are done where that is exact: for
//   integers 0 <= a < 2^24 and b >= 1 the single-precision quotient
//   truncates to a / b, because its rounding error (below a / b * 2^-24 <
//   1 / b) is smaller than the distance from a / b to the next integer (at
//   least 1 / b); the band division in 16 bits and the XOR quotient use
//   multipliers whose exactness is shown where they are defined.
#include <cstdlib>
#include <immintrin.h>

#include "palette/palette.h"
#include "render/render.h"

#pragma GCC optimize("O3", "no-loop-unroll-and-jam", "no-loop-interchange")

namespace {

inline int32_t Magnitude(int32_t v) { return v < 0 ? -v : v; }

// a + b as a signed 16-bit sum.
inline int32_t Sum16(int32_t a, int32_t b) { return (int16_t)(uint16_t)(a + b); }

// t reduced modulo `mod`, the remainder of kinds 8 and 14. A screen one
// pixel wide or high gives a modulus of 0: then the index is 0. A negative
// remainder (impossible with the set-up's non-negative sums) is brought
// into the table.
inline int32_t WrapIndex(int32_t t, int32_t mod) {
    if (mod <= 0) {
        return 0;
    }
    if (t >= 0 && t < 2 * mod) {
        return t >= mod ? t - mod : t; // the usual case, without a branch on t
    }
    int32_t r = t % mod;
    return r < 0 ? r + mod : r;
}

// a / b truncated toward zero, for b >= 1: the double quotient of two
// 32-bit integers is close enough (error below |a / b| * 2^-53 < 1 / b) that
// its truncation is the integer quotient, and it costs a fraction of an
// integer division.
inline int32_t Quotient(int32_t a, int32_t b) { return (int32_t)((double)a / (double)b); }

// Divisors as the set-up makes them are at least 1; a record filled some
// other way with 0 or less is read as 1 so that nothing divides by zero.
inline int32_t SafeDivisor(int32_t d) { return d < 1 ? 1 : d; }

// ---- the direct way: one pixel at a time --------------------------------

struct DirectRow {
    const int16_t* rows;
    const int16_t* columns;
    int32_t maxX;
    int32_t maxY;
    int32_t y;
    int32_t rowTerm;
    int32_t bandWidth;
    int32_t xorDivisor;
    int32_t waves;
    const int16_t* const* columnWaves; // the filled column wave tables, or 0
};

// W(wx / columnDivisors[i]), from the image's column wave table when there
// is one (the same value, without the division).
inline int32_t ColumnWave(const DirectRow& r, int32_t i, int32_t wx) {
    if (r.columnWaves != 0) {
        return r.columnWaves[i][wx];
    }
    return RenderWaveAt((double)wx / (double)RenderState.columnDivisors[i]);
}

inline int32_t SumAt(const DirectRow& r, int32_t a, int32_t b) { return Sum16(r.rows[b], r.columns[a]); }

// The mirror choice for band q; q = 0 (or anything else) keeps `keep`.
// Without branches: the band of a warped pixel follows no pattern that a
// branch predictor could learn.
inline int32_t MirrorChoice(const DirectRow& r, int32_t q, int32_t keep, int32_t wx, int32_t wy, int magnitudes) {
    const int32_t one = q == 1, two = q == 2, three = q == 3;
    const int32_t row = (one | two) ? r.maxY - wy : wy;
    const int32_t column = (one | three) ? r.maxX - wx : wx;
    int32_t v = SumAt(r, column, row);
    if (magnitudes) {
        v = Magnitude(v);
    }
    return (one | two | three) ? v : keep;
}

int32_t ColumnTerm(int32_t wx) { return RenderTruncate((double)wx * (double)RenderState.columnScale) % 235; }

int32_t WaveSumP(const DirectRow& r, int32_t wx) {
    int32_t total = 0;
    for (int32_t i = 0; i < r.waves; i++) {
        total += Magnitude(Sum16(ColumnWave(r, i, wx), RenderState.rowWaves[i]));
    }
    return Quotient(total, r.waves);
}

int32_t Toggle() {
    int32_t before = RenderState.alternate;
    RenderState.alternate = (int16_t)(1 - RenderState.alternate);
    return before;
}

__attribute__((always_inline)) inline int32_t PixelValue(const DirectRow& r, int32_t kind, int32_t x, int32_t wx,
                                                         int32_t wy) {
    const int32_t y = r.y;
    const int32_t mx = r.maxX - wx;
    const int32_t my = r.maxY - wy;
    int32_t shift = RenderState.shift;
    int32_t f;
    switch (kind) {
    case 0: return SumAt(r, wx, wy) >> shift;
    case 1: f = SumAt(r, wx, wy); return MirrorChoice(r, Quotient(f, r.bandWidth) % 4, f, wx, wy, 0) >> shift;
    case 2: return ((SumAt(r, wx, wy) >> shift) % 20) + Quotient(ColumnTerm(wx) ^ r.rowTerm, r.xorDivisor);
    case 3: return Magnitude(SumAt(r, wx, wy)) >> shift;
    case 4:
        f = Magnitude(SumAt(r, wx, wy));
        return MirrorChoice(r, Quotient(f, r.bandWidth) % 4, f, wx, wy, 1) >> shift;
    case 5: return ((Magnitude(SumAt(r, wx, wy)) >> shift) % 20) + Quotient(ColumnTerm(wx) ^ r.rowTerm, r.xorDivisor);
    case 6: return WaveSumP(r, wx) >> shift;
    case 7: f = WaveSumP(r, wx); return MirrorChoice(r, Quotient(f, r.bandWidth) % 4, f, wx, wy, 1) >> shift;
    case 8: {
        f = WaveSumP(r, wx);
        const int32_t q = Quotient(f, r.bandWidth) % 3;
        const int32_t mirrored = Magnitude(SumAt(r, mx, my));
        const int32_t doubled =
            Magnitude(Sum16(r.rows[WrapIndex(2 * wy, r.maxY)], r.columns[WrapIndex(2 * wx, r.maxX)]));
        f = q == 1 ? mirrored : q == 2 ? doubled : f;
        return f >> shift;
    }
    case 9: {
        f = SumAt(r, wx, wy);
        return MirrorChoice(r, (x + y) % 4, f, wx, wy, 0) >> shift;
    }
    case 10: f = Toggle() ? Magnitude(SumAt(r, wx, wy)) : Magnitude(SumAt(r, mx, my)); return f >> shift;
    case 11: return (Magnitude(SumAt(r, wx, wy)) >> shift) & (Magnitude(SumAt(r, mx, my)) >> shift);
    case 12: return (Magnitude(SumAt(r, wx, wy)) >> shift) + ((Magnitude(SumAt(r, mx, my)) >> shift) & 15);
    case 13: return (Magnitude(SumAt(r, wx, wy)) + Magnitude(SumAt(r, mx, my))) >> (shift + 1);
    case 14: {
        int32_t m = SumAt(r, wx, wy) >> (shift + 6);
        int32_t k = (int16_t)(uint16_t)(m * 100);
        return Magnitude(Sum16(r.rows[WrapIndex(k + wy, r.maxY)], r.columns[WrapIndex(k + wx, r.maxX)])) >> shift;
    }
    case 15:
        f = Toggle() ? Magnitude(SumAt(r, wx, wy)) : Magnitude(SumAt(r, mx, my));
        return MirrorChoice(r, Quotient(f, r.bandWidth) % 4, f, wx, wy, 1) >> shift;
    case 16:
        if (Toggle()) {
            f = Sum16(RenderWaveAt((double)wy / (double)RenderState.rowDivisors[0]), ColumnWave(r, 0, wx));
        } else {
            f = Sum16(RenderWaveAt((double)wy / (double)RenderState.rowDivisors[1]), ColumnWave(r, 1, wx));
        }
        return Magnitude(f) >> (shift + 1);
    case 17: return Toggle() ? SumAt(r, wx, wy) >> shift : ColumnTerm(wx) ^ r.rowTerm;
    case 18:
        if (Toggle()) {
            f = Magnitude(SumAt(r, wx, wy));
            RenderState.shift = 7;
        } else {
            f = Magnitude(SumAt(r, mx, my));
            RenderState.shift = 5;
        }
        return f >> RenderState.shift;
    case 19:
        if (Toggle()) {
            return (Magnitude(SumAt(r, wx, wy)) >> shift) + ((Magnitude(SumAt(r, mx, my)) >> shift) & 7) +
                   ((Magnitude(SumAt(r, wx, my)) >> shift) & 7);
        }
        return (Magnitude(SumAt(r, mx, my)) >> shift) + ((Magnitude(SumAt(r, mx, wy)) >> shift) & 7) +
               ((Magnitude(SumAt(r, wx, wy)) >> shift) & 7);
    default: // 20
        if (Toggle()) {
            f = Sum16(RenderWaveAt((double)wy / (double)RenderState.rowDivisors[0]), ColumnWave(r, 0, wx));
        } else {
            f = Sum16(ColumnWave(r, 1, x), RenderWaveAt((double)y / (double)RenderState.rowDivisors[1]));
        }
        return Magnitude(f) >> (shift + 1);
    }
}

// One kind's pixels from right to left, with the kind fixed at compile time
// so that the rule's switch disappears from the loop.
template <int Kind>
void DirectPixels(const DirectRow& r, int32_t first, int32_t last, const int32_t* xs, const int32_t* ys) {
    BYTE* out = RenderState.rowBuffer;
    for (int32_t x = last; x >= first; x--) {
        const int32_t wx = xs ? xs[x - first] : x;
        const int32_t wy = ys ? ys[x - first] : r.y;
        out[x] = (BYTE)(PixelValue(r, Kind, x, wx, wy) % 235);
    }
}

void DirectPixelsOfKind(const DirectRow& r, int32_t kind, int32_t first, int32_t last, const int32_t* xs,
                        const int32_t* ys) {
    switch (kind) {
    case 0: DirectPixels<0>(r, first, last, xs, ys); break;
    case 1: DirectPixels<1>(r, first, last, xs, ys); break;
    case 2: DirectPixels<2>(r, first, last, xs, ys); break;
    case 3: DirectPixels<3>(r, first, last, xs, ys); break;
    case 4: DirectPixels<4>(r, first, last, xs, ys); break;
    case 5: DirectPixels<5>(r, first, last, xs, ys); break;
    case 6: DirectPixels<6>(r, first, last, xs, ys); break;
    case 7: DirectPixels<7>(r, first, last, xs, ys); break;
    case 8: DirectPixels<8>(r, first, last, xs, ys); break;
    case 9: DirectPixels<9>(r, first, last, xs, ys); break;
    case 10: DirectPixels<10>(r, first, last, xs, ys); break;
    case 11: DirectPixels<11>(r, first, last, xs, ys); break;
    case 12: DirectPixels<12>(r, first, last, xs, ys); break;
    case 13: DirectPixels<13>(r, first, last, xs, ys); break;
    case 14: DirectPixels<14>(r, first, last, xs, ys); break;
    case 15: DirectPixels<15>(r, first, last, xs, ys); break;
    case 16: DirectPixels<16>(r, first, last, xs, ys); break;
    case 17: DirectPixels<17>(r, first, last, xs, ys); break;
    case 18: DirectPixels<18>(r, first, last, xs, ys); break;
    case 19: DirectPixels<19>(r, first, last, xs, ys); break;
    default: DirectPixels<20>(r, first, last, xs, ys); break;
    }
}

void DirectComputeRow(const DirectRow& r, int32_t kind) {
    if (!RenderState.warpEnabled) {
        DirectPixelsOfKind(r, kind, 0, r.maxX, 0, 0);
        return;
    }
    // Warped rows: the coordinates of a strip of pixels at a time, then the
    // pixels from right to left as always.
    enum { Strip = 256 };
    int32_t xs[Strip], ys[Strip];
    for (int32_t last = r.maxX; last >= 0; last -= Strip) {
        int32_t first = last - Strip + 1 < 0 ? 0 : last - Strip + 1;
        WarpRow(r.y, first, last - first + 1, xs, ys);
        DirectPixelsOfKind(r, kind, first, last, xs, ys);
    }
}

// ---- the row loops of unwarped rows ----------------------------------------

// What an unwarped row loop reads besides its tables, by value.
struct RowValues {
    int32_t maxX;
    int32_t shift;
    int32_t rowHere;    // rowSums[y]
    int32_t rowMirror;  // rowSums[maxY - y]
    int32_t rowDoubled; // rowSums[(2 y) mod maxY]
    int32_t rowTerm;
    int32_t y;
    int32_t start; // `alternate` when the row begins
    int32_t rowWave0;
    int32_t rowWave1;
    int32_t xorMagic;
    int32_t bandMagic; // see Band16
    int32_t bandPost;
    int32_t waveCount;
    float bandWidth;
    float waveDivisor;
    int32_t candidates[8]; // kind 14: rowSums[(100 m + y) mod maxY] for m = 0 ... 7
};

// The tables of an unwarped row.
struct RowTables {
    const int16_t* columns;
    const int16_t* mirrored; // columns in mirrored order
    const int16_t* doubled;  // columns at (2 x) mod maxX
    const int16_t* extended; // columns continued past maxX (kind 14)
    const BYTE* terms;       // colTerm per column
    const int16_t* const* waves;
    BYTE* out;
};

// The mirror choice of an unwarped pixel: q 1 and 2 take the mirrored row,
// q 1 and 3 the mirrored column; any other q keeps `keep`. Written with
// bitwise conditions so that the row loops stay free of branches.
inline int32_t FastMirror(int32_t q, int32_t keep, int32_t rowHere, int32_t rowMirror, int32_t here, int32_t mirrored,
                          int magnitudes) {
    const int32_t one = q == 1, two = q == 2, three = q == 3;
    int32_t row = (one | two) ? rowMirror : rowHere;
    int32_t column = (one | three) ? mirrored : here;
    int32_t v = Sum16(row, column);
    if (magnitudes) {
        v = Magnitude(v);
    }
    return (one | two | three) ? v : keep;
}

inline int32_t Band(int32_t f, float width) { return (int32_t)((float)f / width) % 4; }

// (colTerm XOR rowTerm) / xorDivisor for a term of 0 ... 255: with the
// multiplier M = 65536 / d + 1, (t M) >> 16 exceeds t / d by less than
// t / 65536 < 1 / d for d < 256 (and stays below 1 for larger d), which
// never reaches the next integer; so it is the truncated quotient itself.
inline int32_t XorQuotient(int32_t term, int32_t magic) { return (term * magic) >> 16; }

inline BYTE Index(int32_t v) {
    // Every kind's value lies in 0 ... 32782 (16-bit sums, shifts of at
    // least 0), so the remainder can be taken on 16 bits.
    return (BYTE)((uint16_t)v % 235u);
}

template <int Kind>
__attribute__((always_inline)) inline void
RowLoop(const int16_t* __restrict columns, const int16_t* __restrict mirroredColumns, const int16_t* __restrict wave0,
        const int16_t* __restrict wave1, const BYTE* __restrict terms, BYTE* __restrict out, const RowValues r,
        int32_t first = 0) {
    const int32_t maxX = r.maxX;
    const int32_t shift = r.shift;
    for (int32_t x = first; x <= maxX; x++) {
        const int32_t here = columns[x];
        const int32_t mirrored = mirroredColumns[x];
        const int32_t s = Sum16(r.rowHere, here);
        const int32_t sm = Sum16(r.rowMirror, mirrored);
        const int32_t alt = r.start ^ ((maxX - x) & 1);
        int32_t v;
        if constexpr (Kind == 0) {
            v = s >> shift;
        } else if constexpr (Kind == 1) {
            v = FastMirror(Band(s, r.bandWidth), s, r.rowHere, r.rowMirror, here, mirrored, 0) >> shift;
        } else if constexpr (Kind == 2 || Kind == 5 || Kind == 17) {
            int32_t term = terms[x] ^ r.rowTerm;
            if constexpr (Kind == 17) {
                v = alt ? s >> shift : term;
            } else {
                int32_t base = Kind == 2 ? s : Magnitude(s);
                v = ((base >> shift) % 20) + XorQuotient(term, r.xorMagic);
            }
        } else if constexpr (Kind == 3) {
            v = Magnitude(s) >> shift;
        } else if constexpr (Kind == 4) {
            int32_t f = Magnitude(s);
            v = FastMirror(Band(f, r.bandWidth), f, r.rowHere, r.rowMirror, here, mirrored, 1) >> shift;
        } else if constexpr (Kind == 9) {
            v = FastMirror((x + r.y) % 4, s, r.rowHere, r.rowMirror, here, mirrored, 0) >> shift;
        } else if constexpr (Kind == 10) {
            v = (alt ? Magnitude(s) : Magnitude(sm)) >> shift;
        } else if constexpr (Kind == 11) {
            v = (Magnitude(s) >> shift) & (Magnitude(sm) >> shift);
        } else if constexpr (Kind == 12) {
            v = (Magnitude(s) >> shift) + ((Magnitude(sm) >> shift) & 15);
        } else if constexpr (Kind == 13) {
            v = (Magnitude(s) + Magnitude(sm)) >> (shift + 1);
        } else if constexpr (Kind == 15) {
            int32_t f = alt ? Magnitude(s) : Magnitude(sm);
            v = FastMirror(Band(f, r.bandWidth), f, r.rowHere, r.rowMirror, here, mirrored, 1) >> shift;
        } else if constexpr (Kind == 18) {
            v = alt ? Magnitude(s) >> 7 : Magnitude(sm) >> 5;
        } else if constexpr (Kind == 19) {
            int32_t a = Magnitude(s) >> shift;
            int32_t b = Magnitude(sm) >> shift;
            int32_t c = Magnitude(alt ? Sum16(r.rowMirror, here) : Sum16(r.rowHere, mirrored)) >> shift;
            v = (alt ? a : b) + ((alt ? b : c) & 7) + ((alt ? c : a) & 7);
        } else if constexpr (Kind == 16 || Kind == 20) {
            // Unwarped, kinds 16 and 20 read the same four wave values.
            const int32_t first = Sum16(r.rowWave0, wave0[x]);
            const int32_t second = Sum16(r.rowWave1, wave1[x]);
            v = Magnitude(alt ? first : second) >> (shift + 1);
        }
        out[x] = Index(v);
    }
}

// 16-bit lanes for the kinds whose values all fit in 16 bits: twice the
// pixels per vector instruction of the loop above, with the same results.
inline int16_t Add16(int16_t a, int16_t b) { return (int16_t)(uint16_t)((uint16_t)a + (uint16_t)b); }

inline uint16_t Abs16(int16_t v) { return v < 0 ? (uint16_t)(-(int32_t)v) : (uint16_t)v; }

// The band (f / bandWidth) mod 4 for 0 <= f < 2^15 and a band width d of
// at least 2: with l = ceil(log2 d) and m = ceil(2^(15 + l) / d) (below
// 2^16), (f m) >> (15 + l) is f / d truncated for every f below 2^15,
// because m d exceeds 2^(15 + l) by less than 2^l.
inline uint16_t Band16(uint16_t f, uint16_t magic, int32_t post) {
    return (uint16_t)((uint16_t)(((uint32_t)f * magic) >> 16) >> post) & 3;
}

inline int16_t Mirror16(uint16_t q, int16_t rowHere, int16_t rowMirror, int16_t here, int16_t mirrored) {
    const int16_t row = ((q == 1) | (q == 2)) ? rowMirror : rowHere;
    const int16_t column = ((q == 1) | (q == 3)) ? mirrored : here;
    return Add16(row, column);
}

// `a` when `take` (0 or 1), else `b`, as a mask.
inline uint16_t PickU(uint16_t take, uint16_t a, uint16_t b) {
    const uint16_t mask = (uint16_t)(0u - take);
    return (uint16_t)((a & mask) | (b & (uint16_t)~mask));
}

template <int Kind>
__attribute__((always_inline)) inline void RowLoop16(const int16_t* __restrict columns,
                                                     const int16_t* __restrict mirroredColumns, BYTE* __restrict out,
                                                     const RowValues r, int32_t first = 0) {
    const int32_t maxX = r.maxX;
    const int32_t shift = r.shift;
    const int16_t rowHere = (int16_t)r.rowHere;
    const int16_t rowMirror = (int16_t)r.rowMirror;
    // pixel x sees start XOR ((maxX - x) & 1) = (start XOR (maxX & 1)) XOR (x & 1)
    const uint16_t parity = (uint16_t)((r.start ^ maxX) & 1);
    const uint16_t y = (uint16_t)r.y;
    const uint16_t magic = (uint16_t)r.bandMagic;
    const int32_t post = r.bandPost;
    uint16_t column = (uint16_t)first; // x in 16 bits, for 16-bit lanes
    for (int32_t x = first; x <= maxX; x++, column++) {
        const int16_t here = columns[x];
        const int16_t mirrored = mirroredColumns[x];
        const int16_t s = Add16(rowHere, here);
        const int16_t sm = Add16(rowMirror, mirrored);
        const uint16_t alt = (uint16_t)(parity ^ (column & 1));
        uint16_t v;
        if constexpr (Kind == 0) {
            v = (uint16_t)(s >> shift); // s >= 0 here (sums in range)
        } else if constexpr (Kind == 1) {
            // band 0 reads the pixel's own entries: the sum itself
            const uint16_t q = Band16((uint16_t)s, magic, post);
            v = (uint16_t)(Mirror16(q, rowHere, rowMirror, here, mirrored) >> shift);
        } else if constexpr (Kind == 3) {
            v = (uint16_t)(Abs16(s) >> shift);
        } else if constexpr (Kind == 4) {
            const uint16_t q = Band16(Abs16(s), magic, post);
            v = (uint16_t)(Abs16(Mirror16(q, rowHere, rowMirror, here, mirrored)) >> shift);
        } else if constexpr (Kind == 9) {
            const uint16_t q = (uint16_t)(column + y) & 3;
            v = (uint16_t)(Mirror16(q, rowHere, rowMirror, here, mirrored) >> shift);
        } else if constexpr (Kind == 10) {
            v = (uint16_t)((alt ? Abs16(s) : Abs16(sm)) >> shift);
        } else if constexpr (Kind == 11) {
            v = (uint16_t)((Abs16(s) >> shift) & (Abs16(sm) >> shift));
        } else if constexpr (Kind == 12) {
            v = (uint16_t)((Abs16(s) >> shift) + ((Abs16(sm) >> shift) & 15));
        } else if constexpr (Kind == 13) {
            // (a + b) >> (shift + 1) without leaving 16 bits
            const uint16_t a = Abs16(s), b = Abs16(sm);
            v = (uint16_t)((uint16_t)((a >> 1) + (b >> 1) + (a & b & 1)) >> shift);
        } else if constexpr (Kind == 15) {
            const uint16_t f = PickU(alt, Abs16(s), Abs16(sm));
            const uint16_t q = Band16(f, magic, post);
            v = (uint16_t)(PickU(q == 0, f, Abs16(Mirror16(q, rowHere, rowMirror, here, mirrored))) >> shift);
        } else if constexpr (Kind == 18) {
            v = alt ? (uint16_t)(Abs16(s) >> 7) : (uint16_t)(Abs16(sm) >> 5);
        } else {
            const uint16_t a = (uint16_t)(Abs16(s) >> shift);
            const uint16_t b = (uint16_t)(Abs16(sm) >> shift);
            const uint16_t c1 = (uint16_t)(Abs16(Add16(rowMirror, here)) >> shift);   // S(wx, my)
            const uint16_t c0 = (uint16_t)(Abs16(Add16(rowHere, mirrored)) >> shift); // S(mx, wy)
            const uint16_t c = PickU(alt, c1, c0);
            v = (uint16_t)(PickU(alt, a, b) + (PickU(alt, b, c) & 7) + (PickU(alt, c, a) & 7));
        }
        out[x] = (BYTE)(v % 235u);
    }
}

// chosen when `take`, else `other`, as a mask: a chain of comparisons with
// one value would otherwise become a jump table.
inline int16_t Pick(int take, int16_t chosen, int16_t other) {
    const int16_t mask = (int16_t)-take;
    return (int16_t)((chosen & mask) | (other & ~mask));
}

// Kind 14: m = S >> (shift + 6) is 0 ... 7 when the sums are 0 or more and
// the shift at least 6, so the entries that the sum chooses are one of
// eight candidates, each read from a table in column order.
__attribute__((always_inline)) inline void RowLoop14(const int16_t* __restrict columns,
                                                     const int16_t* __restrict extended, BYTE* __restrict out,
                                                     const RowValues r, int32_t first = 0) {
    const int32_t maxX = r.maxX;
    const int32_t shift = r.shift;
    const int16_t c0 = (int16_t)r.candidates[0], c1 = (int16_t)r.candidates[1];
    const int16_t c2 = (int16_t)r.candidates[2], c3 = (int16_t)r.candidates[3];
    const int16_t c4 = (int16_t)r.candidates[4], c5 = (int16_t)r.candidates[5];
    const int16_t c6 = (int16_t)r.candidates[6], c7 = (int16_t)r.candidates[7];
    const int16_t rowHere = (int16_t)r.rowHere;
    for (int32_t x = first; x <= maxX; x++) {
        const int16_t m = (int16_t)(Add16(rowHere, columns[x]) >> (shift + 6));
        // every candidate is read, so that the loop has no branch
        const int16_t e0 = extended[x], e1 = extended[x + 100], e2 = extended[x + 200], e3 = extended[x + 300];
        const int16_t e4 = extended[x + 400], e5 = extended[x + 500], e6 = extended[x + 600], e7 = extended[x + 700];
        int16_t chosen = Add16(c0, e0);
        chosen = Pick(m == 1, Add16(c1, e1), chosen);
        chosen = Pick(m == 2, Add16(c2, e2), chosen);
        chosen = Pick(m == 3, Add16(c3, e3), chosen);
        chosen = Pick(m == 4, Add16(c4, e4), chosen);
        chosen = Pick(m == 5, Add16(c5, e5), chosen);
        chosen = Pick(m == 6, Add16(c6, e6), chosen);
        chosen = Pick(m == 7, Add16(c7, e7), chosen);
        out[x] = (BYTE)((uint16_t)(Abs16(chosen) >> shift) % 235u);
    }
}

__attribute__((always_inline)) inline void FirstWave(int32_t* __restrict total, const int16_t* __restrict wave,
                                                     int32_t rowWave, int32_t count) {
    for (int32_t j = 0; j < count; j++) {
        total[j] = Magnitude(Sum16(wave[j], rowWave));
    }
}

__attribute__((always_inline)) inline void NextWave(int32_t* __restrict total, const int16_t* __restrict wave,
                                                    int32_t rowWave, int32_t count) {
    for (int32_t j = 0; j < count; j++) {
        total[j] += Magnitude(Sum16(wave[j], rowWave));
    }
}

// P = total / waveCount for a strip, into 16 bits: with the wave table
// within -16383 ... 16383 every term is at most 32766, and so is P.
__attribute__((always_inline)) inline void WaveAverage(const int32_t* __restrict total, uint16_t* __restrict p,
                                                       int32_t count, float waveDivisor) {
    for (int32_t j = 0; j < count; j++) {
        // total < 31 * 32768 < 2^24: the single-precision quotient is exact.
        p[j] = (uint16_t)(int32_t)((float)total[j] / waveDivisor);
    }
}

// A single wave: P is the term itself.
__attribute__((always_inline)) inline void OnlyWave(uint16_t* __restrict p, const int16_t* __restrict wave,
                                                    int16_t rowWave, int32_t count) {
    for (int32_t j = 0; j < count; j++) {
        p[j] = Abs16(Add16(wave[j], rowWave));
    }
}

// P of the columns first ... first + count - 1 of the row into p, wave by
// wave from the per-image column wave values (total holds the running sums
// of several waves).
__attribute__((always_inline)) inline void WaveTerms(const RowTables& t, const RowValues& r, const int32_t* rowWaves,
                                                     int32_t first, int32_t count, int32_t* __restrict total,
                                                     uint16_t* __restrict p) {
    if (r.waveCount == 1) {
        OnlyWave(p, t.waves[0] + first, (int16_t)rowWaves[0], count);
        return;
    }
    FirstWave(total, t.waves[0] + first, rowWaves[0], count);
    for (int32_t i = 1; i < r.waveCount; i++) {
        NextWave(total, t.waves[i] + first, rowWaves[i], count);
    }
    WaveAverage(total, p, count, r.waveDivisor);
}

template <int Kind>
__attribute__((always_inline)) inline void
WaveStripOut(const uint16_t* __restrict p, const int16_t* __restrict columns, const int16_t* __restrict mirroredColumns,
             const int16_t* __restrict doubled, BYTE* __restrict out, int32_t count, const RowValues r) {
    const int32_t shift = r.shift;
    const int16_t rowHere = (int16_t)r.rowHere;
    const int16_t rowMirror = (int16_t)r.rowMirror;
    const int16_t rowDoubled = (int16_t)r.rowDoubled;
    const uint16_t magic = (uint16_t)r.bandMagic;
    const int32_t post = r.bandPost;
    for (int32_t j = 0; j < count; j++) {
        const uint16_t f = p[j];
        uint16_t v;
        if constexpr (Kind == 6) {
            v = (uint16_t)(f >> shift);
        } else if constexpr (Kind == 7) {
            const uint16_t q = Band16(f, magic, post);
            const uint16_t mirror = Abs16(Mirror16(q, rowHere, rowMirror, columns[j], mirroredColumns[j]));
            v = (uint16_t)(PickU(q == 0, f, mirror) >> shift);
        } else {
            const uint16_t q = (uint16_t)((uint16_t)(((uint32_t)f * magic) >> 16) >> post) % 3;
            const uint16_t mirrorValue = Abs16(Add16(rowMirror, mirroredColumns[j]));
            const uint16_t doubledValue = Abs16(Add16(rowDoubled, doubled[j]));
            v = (uint16_t)(PickU(q == 1, mirrorValue, PickU(q == 2, doubledValue, f)) >> shift);
        }
        out[j] = (BYTE)(v % 235u);
    }
}

// Kinds 6, 7 and 8: the wave term P summed wave by wave over a strip of
// columns, from the per-image column wave values.
template <int Kind>
__attribute__((always_inline)) inline void WaveRow(const RowTables& t, const RowValues& r, const int32_t* rowWaves) {
    enum { Strip = 512 };
    int32_t total[Strip];
    for (int32_t first = 0; first <= r.maxX; first += Strip) {
        int32_t count = r.maxX + 1 - first;
        if (count > Strip) {
            count = Strip;
        }
        uint16_t p[Strip];
        WaveTerms(t, r, rowWaves, first, count, total, p);
        WaveStripOut<Kind>(p, t.columns + first, t.mirrored + first, t.doubled + first, t.out + first, count, r);
    }
}

// ---- AVX2 row loops ---------------------------------------------------------
// The kinds whose loops the compiler leaves in wider lanes than their values
// need (the band and candidate choices), written out sixteen 16-bit lanes at
// a time, 32 pixels a step. Every lane does what the loop above does for its
// pixel; the pixels left at the end of the row go through that loop.

#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

AVX2_INLINE __m256i Splat16(int32_t v) { return _mm256_set1_epi16((short)v); }

AVX2_INLINE __m256i Load16(const int16_t* p) { return _mm256_loadu_si256((const __m256i*)(const void*)p); }

// v mod 235 in each lane, for 0 <= v <= 44858: with m = 35697 =
// ceil(2^23 / 235), (v m) >> 23 is v / 235 truncated, because m 235 exceeds
// 2^23 by 187, and for v = 235 k + r the excess v 187 / 2^23 stays below 1
// while r <= 234. Every kind's value is at most 32782.
AVX2_INLINE __m256i IndexAvx2(__m256i v) {
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(v, Splat16(35697)), 7);
    return _mm256_sub_epi16(v, _mm256_mullo_epi16(q, Splat16(235)));
}

// 32 indices below 235 from two vectors of 16, in column order.
AVX2_INLINE void StoreAvx2(BYTE* out, __m256i low, __m256i high) {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256((__m256i*)(void*)out, packed);
}

// Band16 in each lane: the quotient's high product, shifted by `post`.
AVX2_INLINE __m256i QuotientAvx2(__m256i f, __m256i magic, __m128i post) {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(f, magic), post);
}

// Mirror16 in each lane for bands 0 ... 3: bands 1 and 2 take the mirrored
// row, bands 1 and 3 the mirrored column.
AVX2_INLINE __m256i MirrorAvx2(__m256i q, __m256i rowHere, __m256i rowMirror, __m256i here, __m256i mirrored) {
    const __m256i one = Splat16(1);
    const __m256i mirrorColumn = _mm256_cmpeq_epi16(_mm256_and_si256(q, one), one);
    const __m256i mirrorRow =
        _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_xor_si256(q, _mm256_srli_epi16(q, 1)), one), one);
    const __m256i row = _mm256_blendv_epi8(rowHere, rowMirror, mirrorRow);
    const __m256i column = _mm256_blendv_epi8(here, mirrored, mirrorColumn);
    return _mm256_add_epi16(row, column);
}

// What a 16-bit row loop's lanes share.
struct LanesAvx2 {
    __m256i rowHere, rowMirror, rowDoubled, magic, alt, rowTerm, xorMagic;
    __m128i shift, post;
    int xorDirect; // a divisor of 1: the quotient is the term itself
};

// v mod 20 for a 16-bit v: v / 20 = (v >> 2) / 5, and with 52429 =
// ceil(2^18 / 5), whose fivefold exceeds 2^18 by 1, (u 52429) >> 18 is u / 5
// for every u below 2^18.
AVX2_INLINE __m256i Remainder20Avx2(__m256i v) {
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(v, 2), Splat16(52429)), 2);
    return _mm256_sub_epi16(v, _mm256_mullo_epi16(q, Splat16(20)));
}

template <int Kind> AVX2_INLINE __m256i PixelsAvx2(const LanesAvx2& l, __m256i here, __m256i mirrored, __m256i terms) {
    const __m256i s = _mm256_add_epi16(l.rowHere, here);
    if constexpr (Kind == 2 || Kind == 5 || Kind == 17) {
        // colTerm XOR rowTerm, 0 ... 255
        const __m256i term = _mm256_xor_si256(terms, l.rowTerm);
        if constexpr (Kind == 17) {
            return _mm256_blendv_epi8(term, _mm256_srl_epi16(s, l.shift), l.alt); // s >= 0 (sums in range)
        } else {
            const __m256i base = Kind == 2 ? s : _mm256_abs_epi16(s); // kind 2: s >= 0 (sums in range)
            // XorQuotient: (t M) >> 16, M below 2^16 for divisors from 2 up
            const __m256i quotient = l.xorDirect ? term : _mm256_mulhi_epu16(term, l.xorMagic);
            return _mm256_add_epi16(Remainder20Avx2(_mm256_srl_epi16(base, l.shift)), quotient);
        }
    } else if constexpr (Kind == 1) {
        const __m256i q = _mm256_and_si256(QuotientAvx2(s, l.magic, l.post), Splat16(3));
        return _mm256_sra_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored), l.shift);
    } else if constexpr (Kind == 4) {
        const __m256i q = _mm256_and_si256(QuotientAvx2(_mm256_abs_epi16(s), l.magic, l.post), Splat16(3));
        return _mm256_srl_epi16(_mm256_abs_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored)), l.shift);
    } else if constexpr (Kind == 15) {
        const __m256i sm = _mm256_add_epi16(l.rowMirror, mirrored);
        const __m256i f = _mm256_blendv_epi8(_mm256_abs_epi16(sm), _mm256_abs_epi16(s), l.alt);
        const __m256i q = _mm256_and_si256(QuotientAvx2(f, l.magic, l.post), Splat16(3));
        const __m256i mirror = _mm256_abs_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored));
        const __m256i keep = _mm256_cmpeq_epi16(q, _mm256_setzero_si256());
        return _mm256_srl_epi16(_mm256_blendv_epi8(mirror, f, keep), l.shift);
    } else { // 19
        const __m256i sm = _mm256_add_epi16(l.rowMirror, mirrored);
        const __m256i a = _mm256_srl_epi16(_mm256_abs_epi16(s), l.shift);
        const __m256i b = _mm256_srl_epi16(_mm256_abs_epi16(sm), l.shift);
        const __m256i c1 = _mm256_srl_epi16(_mm256_abs_epi16(_mm256_add_epi16(l.rowMirror, here)), l.shift);
        const __m256i c0 = _mm256_srl_epi16(_mm256_abs_epi16(_mm256_add_epi16(l.rowHere, mirrored)), l.shift);
        const __m256i c = _mm256_blendv_epi8(c0, c1, l.alt);
        const __m256i seven = Splat16(7);
        const __m256i first = _mm256_blendv_epi8(b, a, l.alt);
        const __m256i second = _mm256_and_si256(_mm256_blendv_epi8(c, b, l.alt), seven);
        const __m256i third = _mm256_and_si256(_mm256_blendv_epi8(a, c, l.alt), seven);
        return _mm256_add_epi16(_mm256_add_epi16(first, second), third);
    }
}

LanesAvx2 __attribute__((target("avx2"))) LanesOf(const RowValues& r) {
    LanesAvx2 l;
    l.rowHere = Splat16(r.rowHere);
    l.rowMirror = Splat16(r.rowMirror);
    l.rowDoubled = Splat16(r.rowDoubled);
    l.magic = Splat16(r.bandMagic);
    l.shift = _mm_cvtsi32_si128(r.shift);
    l.post = _mm_cvtsi32_si128(r.bandPost);
    l.rowTerm = Splat16(r.rowTerm);
    l.xorDirect = r.xorMagic > 0xFFFF;
    l.xorMagic = Splat16(l.xorDirect ? 0 : r.xorMagic);
    // Lane j holds an even column when it is even, since every step starts
    // at a multiple of 32: `alternate` there is (start XOR (maxX & 1)) XOR (j & 1).
    const short even = (short)((r.start ^ r.maxX) & 1);
    const short odd = (short)(even ^ 1);
    const __m256i parity =
        _mm256_setr_epi16(even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd);
    l.alt = _mm256_cmpeq_epi16(parity, Splat16(1));
    return l;
}

template <int Kind> __attribute__((target("avx2"), noinline)) void RowAvx2(const RowTables& t, const RowValues& r) {
    const LanesAvx2 l = LanesOf(r);
    int32_t x = 0;
    for (; x + 32 <= r.maxX + 1; x += 32) {
        __m256i terms[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
        if constexpr (Kind == 2 || Kind == 5 || Kind == 17) {
            terms[0] = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(const void*)(t.terms + x)));
            terms[1] = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(const void*)(t.terms + x + 16)));
        }
        const __m256i low = PixelsAvx2<Kind>(l, Load16(t.columns + x), Load16(t.mirrored + x), terms[0]);
        const __m256i high = PixelsAvx2<Kind>(l, Load16(t.columns + x + 16), Load16(t.mirrored + x + 16), terms[1]);
        StoreAvx2(t.out + x, IndexAvx2(low), IndexAvx2(high));
    }
    if constexpr (Kind == 2 || Kind == 5 || Kind == 17) {
        RowLoop<Kind>(t.columns, t.mirrored, t.waves[0], t.waves[1], t.terms, t.out, r, x);
    } else {
        RowLoop16<Kind>(t.columns, t.mirrored, t.out, r, x);
    }
}

AVX2_INLINE __m256i Candidates14(const RowValues& r, const int16_t* extended, __m256i m) {
    __m256i chosen = _mm256_add_epi16(Splat16(r.candidates[0]), Load16(extended));
    for (int32_t c = 1; c < 8; c++) {
        const __m256i value = _mm256_add_epi16(Splat16(r.candidates[c]), Load16(extended + 100 * c));
        chosen = _mm256_blendv_epi8(chosen, value, _mm256_cmpeq_epi16(m, Splat16(c)));
    }
    return chosen;
}

__attribute__((target("avx2"), noinline)) void Row14Avx2(const RowTables& t, const RowValues& r) {
    const __m256i rowHere = Splat16(r.rowHere);
    const __m128i shift = _mm_cvtsi32_si128(r.shift);
    const __m128i choiceShift = _mm_cvtsi32_si128(r.shift + 6);
    int32_t x = 0;
    for (; x + 32 <= r.maxX + 1; x += 32) {
        __m256i v[2];
        for (int32_t h = 0; h < 2; h++) {
            const int32_t at = x + 16 * h;
            const __m256i m = _mm256_sra_epi16(_mm256_add_epi16(rowHere, Load16(t.columns + at)), choiceShift);
            v[h] = IndexAvx2(_mm256_srl_epi16(_mm256_abs_epi16(Candidates14(r, t.extended + at, m)), shift));
        }
        StoreAvx2(t.out + x, v[0], v[1]);
    }
    RowLoop14(t.columns, t.extended, t.out, r, x);
}

// WaveStripOut of kinds 7 and 8 for a strip that starts at a column of the
// row that is a multiple of 32 (the strips are 512 wide).
template <int Kind>
AVX2_INLINE __m256i WavePixelsAvx2(const LanesAvx2& l, __m256i f, __m256i here, __m256i mirrored, __m256i doubled) {
    if constexpr (Kind == 7) {
        const __m256i q = _mm256_and_si256(QuotientAvx2(f, l.magic, l.post), Splat16(3));
        const __m256i mirror = _mm256_abs_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored));
        const __m256i keep = _mm256_cmpeq_epi16(q, _mm256_setzero_si256());
        return _mm256_srl_epi16(_mm256_blendv_epi8(mirror, f, keep), l.shift);
    } else {
        // the band modulo 3: with 43691 = ceil(2^17 / 3), whose triple
        // exceeds 2^17 by 1, (b 43691) >> 17 is b / 3 for every 16-bit b
        const __m256i band = QuotientAvx2(f, l.magic, l.post);
        const __m256i third = _mm256_srli_epi16(_mm256_mulhi_epu16(band, Splat16(43691)), 1);
        const __m256i q = _mm256_sub_epi16(band, _mm256_mullo_epi16(third, Splat16(3)));
        const __m256i mirrorValue = _mm256_abs_epi16(_mm256_add_epi16(l.rowMirror, mirrored));
        const __m256i doubledValue = _mm256_abs_epi16(_mm256_add_epi16(l.rowDoubled, doubled));
        __m256i v = _mm256_blendv_epi8(f, doubledValue, _mm256_cmpeq_epi16(q, Splat16(2)));
        v = _mm256_blendv_epi8(v, mirrorValue, _mm256_cmpeq_epi16(q, Splat16(1)));
        return _mm256_srl_epi16(v, l.shift);
    }
}

template <int Kind>
AVX2_INLINE void WaveStripOutAvx2(const LanesAvx2& l, const uint16_t* __restrict p, const int16_t* __restrict columns,
                                  const int16_t* __restrict mirroredColumns, const int16_t* __restrict doubled,
                                  BYTE* __restrict out, int32_t count, const RowValues& r) {
    int32_t j = 0;
    for (; j + 32 <= count; j += 32) {
        __m256i v[2];
        for (int32_t h = 0; h < 2; h++) {
            const int32_t at = j + 16 * h;
            const __m256i f = _mm256_loadu_si256((const __m256i*)(const void*)(p + at));
            const __m256i d = Kind == 8 ? Load16(doubled + at) : _mm256_setzero_si256();
            v[h] = IndexAvx2(WavePixelsAvx2<Kind>(l, f, Load16(columns + at), Load16(mirroredColumns + at), d));
        }
        StoreAvx2(out + j, v[0], v[1]);
    }
    WaveStripOut<Kind>(p + j, columns + j, mirroredColumns + j, Kind == 8 ? doubled + j : doubled, out + j, count - j,
                       r);
}

template <int Kind>
__attribute__((target("avx2"), noinline)) void WaveRowAvx2(const RowTables& t, const RowValues& r,
                                                           const int32_t* rowWaves) {
    const LanesAvx2 l = LanesOf(r);
    enum { Strip = 512 };
    int32_t total[Strip];
    for (int32_t first = 0; first <= r.maxX; first += Strip) {
        int32_t count = r.maxX + 1 - first;
        if (count > Strip) {
            count = Strip;
        }
        uint16_t p[Strip];
        WaveTerms(t, r, rowWaves, first, count, total, p);
        WaveStripOutAvx2<Kind>(l, p, t.columns + first, t.mirrored + first, Kind == 8 ? t.doubled + first : 0,
                               t.out + first, count, r);
    }
}

// ---- warped rows of kinds 6, 7 and 8 with AVX2 --------------------------------
// P depends on the warped column only (the row waves come from the unwarped
// row), and so do the band and the column the mirror choice takes. So a
// warped row first computes, for every column c of the screen, what a pixel
// warped to column c would use: P's index (band 0), the band, and the
// column entry the band chooses, as an unwarped row computes P. Then every
// pixel reads the record of its warped column and the pair of row entries
// of its warped row (filled once per image), and the record tells which of
// the two its band takes: no index is computed between the two reads. The
// entries are read one by one into the lanes (the processor's gather
// instruction is slower than that on the machines measured), sixteen pixels
// a step, the sums packed into 16-bit lanes for the remainder by 235. The
// coordinates come from the warp a whole row at a time.

enum { WarpedColumnsMax = 32768 };
// Per column, kinds 7 and 8: the chosen column entry (high 16 bits); in the
// low 16 bits the shift (0 or 16) that brings the row entry its band takes
// from the row's pair (see WarpedRowPairs) into the high half (bits 0 to
// 4), whether the band keeps P (bit 5), and P's index (bits 8 to 15). Kind 6
// uses P's index alone.
int32_t WarpedColumnRecords[WarpedColumnsMax + 32];
BYTE WarpedColumnIndices[WarpedColumnsMax + 32];
// Per row w of the image, the two row entries that a pixel warped to row w
// can take: kind 7 rowSums[maxY - w] (low 16 bits, bands 1 and 2) and
// rowSums[w] (high, band 3); kind 8 rowSums[maxY - w] (low, band 1) and
// rowSums[(2 w) mod maxY] (high, band 2). Filled once per image; the kind
// it was filled for, or -1.
int32_t WarpedRowPairs[WarpedColumnsMax + 32];
int32_t warpedRowPairsKind = -1;

void FillWarpedRowPairs(int32_t kind) {
    const RenderStateRecord& rs = RenderState;
    const int32_t maxY = rs.maxY;
    for (int32_t w = 0; w <= maxY; w++) {
        const int32_t high = kind == 7 ? rs.rowSums[w] : rs.rowSums[WrapIndex(2 * w, maxY)];
        WarpedRowPairs[w] = (int32_t)((uint32_t)(uint16_t)rs.rowSums[maxY - w] | ((uint32_t)(uint16_t)high << 16));
    }
    warpedRowPairsKind = kind;
}

AVX2_INLINE __m256i Splat32(int32_t v) { return _mm256_set1_epi32(v); }

// Eight values below 256 stored as bytes.
AVX2_INLINE void StoreBytesAvx2(BYTE* out, __m256i v) {
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64((__m128i*)(void*)out, _mm_packus_epi16(words, words));
}

// The column records of the row: P from the column wave tables as an
// unwarped row computes it, then the band and the entries it chooses.
template <int Kind> AVX2_INLINE void WarpedColumns(const RowTables& t, const RowValues& r, const int32_t* rowWaves) {
    enum { Strip = 512 };
    int32_t total[Strip];
    uint16_t p[Strip];
    const int32_t shift = r.shift;
    const uint16_t magic = (uint16_t)r.bandMagic;
    const int32_t post = r.bandPost;
    for (int32_t first = 0; first <= r.maxX; first += Strip) {
        int32_t count = r.maxX + 1 - first;
        if (count > Strip) {
            count = Strip;
        }
        WaveTerms(t, r, rowWaves, first, count, total, p);
        int32_t j = 0;
        const __m128i shiftCount = _mm_cvtsi32_si128(shift);
        const __m128i postCount = _mm_cvtsi32_si128(post);
        const __m256i magicLanes = Splat16(magic);
        for (; j + 32 <= count; j += 32) {
            __m256i index[2];
            for (int32_t h = 0; h < 2; h++) {
                const int32_t at = first + j + 16 * h;
                const __m256i f = _mm256_loadu_si256((const __m256i*)(const void*)(p + j + 16 * h));
                index[h] = IndexAvx2(_mm256_srl_epi16(f, shiftCount));
                if constexpr (Kind != 6) {
                    const __m256i band = QuotientAvx2(f, magicLanes, postCount);
                    __m256i q, chosen, low;
                    if constexpr (Kind == 7) {
                        q = _mm256_and_si256(band, Splat16(3));
                        const __m256i odd = _mm256_cmpeq_epi16(_mm256_and_si256(q, Splat16(1)), Splat16(1));
                        chosen = _mm256_blendv_epi8(Load16(t.columns + at), Load16(t.mirrored + at), odd);
                        // bands 1 and 2 take the pair's low half
                        const __m256i one = Splat16(1);
                        const __m256i mirrorRow = _mm256_cmpeq_epi16(
                            _mm256_and_si256(_mm256_xor_si256(q, _mm256_srli_epi16(q, 1)), one), one);
                        low = _mm256_and_si256(mirrorRow, Splat16(16));
                    } else {
                        const __m256i third = _mm256_srli_epi16(_mm256_mulhi_epu16(band, Splat16(43691)), 1);
                        q = _mm256_sub_epi16(band, _mm256_mullo_epi16(third, Splat16(3)));
                        const __m256i first = _mm256_cmpeq_epi16(q, Splat16(1));
                        chosen = _mm256_blendv_epi8(Load16(t.doubled + at), Load16(t.mirrored + at), first);
                        low = _mm256_and_si256(first, Splat16(16)); // band 1 takes the low half
                    }
                    const __m256i keeps = _mm256_and_si256(_mm256_cmpeq_epi16(q, _mm256_setzero_si256()), Splat16(32));
                    low = _mm256_or_si256(_mm256_or_si256(low, keeps), _mm256_slli_epi16(index[h], 8));
                    const __m256i low4 = _mm256_unpacklo_epi16(low, chosen);  // columns 0-3 and 8-11
                    const __m256i high4 = _mm256_unpackhi_epi16(low, chosen); // columns 4-7 and 12-15
                    _mm256_storeu_si256((__m256i*)(void*)(WarpedColumnRecords + at),
                                        _mm256_permute2x128_si256(low4, high4, 0x20));
                    _mm256_storeu_si256((__m256i*)(void*)(WarpedColumnRecords + at + 8),
                                        _mm256_permute2x128_si256(low4, high4, 0x31));
                }
            }
            if constexpr (Kind == 6) {
                StoreAvx2(WarpedColumnIndices + first + j, index[0], index[1]);
            }
        }
        if constexpr (Kind == 6) {
            BYTE* __restrict indices = WarpedColumnIndices + first;
            for (; j < count; j++) {
                indices[j] = (BYTE)((uint16_t)(p[j] >> shift) % 235u);
            }
        } else {
            const int16_t* __restrict columns = t.columns + first;
            const int16_t* __restrict mirrored = t.mirrored + first;
            const int16_t* __restrict doubled = Kind == 8 ? t.doubled + first : t.columns + first;
            int32_t* __restrict records = WarpedColumnRecords + first;
            for (; j < count; j++) {
                const uint16_t f = p[j];
                const uint16_t band = (uint16_t)((uint16_t)(((uint32_t)f * magic) >> 16) >> post);
                uint16_t q;
                int16_t chosen;
                uint32_t select;
                if constexpr (Kind == 7) {
                    q = band & 3;
                    chosen = (q & 1) ? mirrored[j] : columns[j];
                    select = (q == 1 || q == 2) ? 16u : 0u;
                } else {
                    q = band % 3;
                    chosen = q == 1 ? mirrored[j] : doubled[j];
                    select = q == 1 ? 16u : 0u;
                }
                const uint32_t keep = (uint16_t)(f >> shift) % 235u;
                records[j] = (int32_t)(((uint32_t)(uint16_t)chosen << 16) | select | (q == 0 ? 32u : 0u) | (keep << 8));
            }
        }
    }
}

// Eight table entries at the given positions, by plain loads.
AVX2_INLINE __m256i Entries32(const int32_t* table, const int32_t* at) {
    return _mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]],
                             table[at[6]], table[at[7]]);
}

// A warped row of kind 6, 7 or 8; 0 (nothing drawn) when the warp cannot
// give the row whole. The warp keeps every coordinate on the screen, so
// the positions index the column records and the row pairs directly, as
// the direct way indexes the sums.
template <int Kind>
__attribute__((target("avx2"), noinline)) int WarpedWaveRowAvx2(const RowTables& t, const RowValues& r,
                                                                const int32_t* rowWaves, const DirectRow& direct) {
    const int32_t* xs;
    const int32_t* ys;
    if (!WarpWholeRow(r.y, &xs, &ys)) {
        return 0;
    }
    WarpedColumns<Kind>(t, r, rowWaves);
    if (Kind != 6 && warpedRowPairsKind != Kind) {
        FillWarpedRowPairs(Kind);
    }
    const __m128i shift = _mm_cvtsi32_si128(r.shift);
    const int32_t count = r.maxX + 1;
    BYTE* out = t.out;
    int32_t j = 0;
    if constexpr (Kind == 6) {
        const BYTE* indices = WarpedColumnIndices;
        for (; j + 8 <= count; j += 8) {
            const int32_t* at = xs + j;
            StoreBytesAvx2(out + j, _mm256_setr_epi32(indices[at[0]], indices[at[1]], indices[at[2]], indices[at[3]],
                                                      indices[at[4]], indices[at[5]], indices[at[6]], indices[at[7]]));
        }
    } else {
        // Sixteen pixels a step: the sums of two groups of eight packed into
        // 16-bit lanes (they are 16-bit sums), the rest as IndexAvx2.
        for (; j + 16 <= count; j += 16) {
            __m256i sums[2], metas[2];
            for (int32_t h = 0; h < 2; h++) {
                const int32_t at = j + 8 * h;
                const __m256i record = Entries32(WarpedColumnRecords, xs + at);
                const __m256i pair = Entries32(WarpedRowPairs, ys + at);
                // the band's row entry into the high half, beside the column entry
                const __m256i row = _mm256_and_si256(_mm256_sllv_epi32(pair, _mm256_and_si256(record, Splat32(31))),
                                                     Splat32((int32_t)0xFFFF0000u));
                sums[h] = _mm256_srai_epi32(_mm256_add_epi32(record, row), 16);
                metas[h] = _mm256_and_si256(record, Splat32(0xFFFF));
            }
            // lanes in the order 0-3, 8-11, 4-7, 12-15 of the step
            const __m256i sum = _mm256_packs_epi32(sums[0], sums[1]);
            const __m256i meta = _mm256_packus_epi32(metas[0], metas[1]);
            const __m256i index = IndexAvx2(_mm256_srl_epi16(_mm256_abs_epi16(sum), shift));
            const __m256i keep = _mm256_srli_epi16(meta, 8);
            const __m256i keeps = _mm256_cmpeq_epi16(_mm256_and_si256(meta, Splat16(32)), Splat16(32));
            const __m256i chosen = _mm256_permute4x64_epi64(_mm256_blendv_epi8(index, keep, keeps), 0xD8);
            const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(chosen), _mm256_extracti128_si256(chosen, 1));
            _mm_storeu_si128((__m128i*)(void*)(out + j), bytes);
        }
    }
    if (j < count) {
        DirectPixels<Kind>(direct, j, count - 1, xs + j, ys + j);
    }
    return 1;
}

#undef AVX2_INLINE

// Whether this processor runs the AVX2 loops (asked once), and they are
// allowed.
int HasAvx2() {
    static const int avx2 = __builtin_cpu_supports("avx2");
    return avx2 && RenderAllowAvx2;
}

// One function per kind, each with its own AVX2 copy: compiled apart, every
// loop keeps the narrowest lanes its own values allow (inside one big
// function the compiler widened some of them).
#define ROW_FUNCTION(name, body)                                                                                       \
    __attribute__((target_clones("avx2", "default"), noinline)) void name(const RowTables& t, const RowValues& r,      \
                                                                          const int32_t* rowWaves) {                   \
        (void)rowWaves;                                                                                                \
        body;                                                                                                          \
    }
#define TABLE_ROW(kind)                                                                                                \
    ROW_FUNCTION(Row##kind, RowLoop<kind>(t.columns, t.mirrored, t.waves[0], t.waves[1], t.terms, t.out, r))
#define TABLE_ROW16(kind) ROW_FUNCTION(Row##kind, RowLoop16<kind>(t.columns, t.mirrored, t.out, r))
#define WAVE_ROW(kind) ROW_FUNCTION(Row##kind, WaveRow<kind>(t, r, rowWaves))

TABLE_ROW(0)
TABLE_ROW16(1)
TABLE_ROW(2)
TABLE_ROW(3)
TABLE_ROW16(4)
TABLE_ROW(5)
WAVE_ROW(6)
WAVE_ROW(7)
WAVE_ROW(8)
TABLE_ROW16(9)
TABLE_ROW(10)
TABLE_ROW(11)
TABLE_ROW(12)
TABLE_ROW(13)
ROW_FUNCTION(Row14, RowLoop14(t.columns, t.extended, t.out, r))
TABLE_ROW16(15)
TABLE_ROW(16)
TABLE_ROW(17)
TABLE_ROW(18)
TABLE_ROW16(19)
TABLE_ROW(20)

#undef WAVE_ROW
#undef TABLE_ROW16
#undef TABLE_ROW
#undef ROW_FUNCTION

void FastComputeRow(const RowTables& t, const RowValues& r, const int32_t* rowWaves, int32_t kind) {
    typedef void (*RowFunction)(const RowTables&, const RowValues&, const int32_t*);
    static const RowFunction rows[21] = {Row0,  Row1,  Row2,  Row3,  Row4,  Row5,  Row6,  Row7,  Row8,  Row9, Row10,
                                         Row11, Row12, Row13, Row14, Row15, Row16, Row17, Row18, Row19, Row20};
    if (HasAvx2()) {
        switch (kind) {
        case 1: RowAvx2<1>(t, r); return;
        case 2: RowAvx2<2>(t, r); return;
        case 5: RowAvx2<5>(t, r); return;
        case 17: RowAvx2<17>(t, r); return;
        case 4: RowAvx2<4>(t, r); return;
        case 7: WaveRowAvx2<7>(t, r, rowWaves); return;
        case 8: WaveRowAvx2<8>(t, r, rowWaves); return;
        case 14: Row14Avx2(t, r); return;
        case 15: RowAvx2<15>(t, r); return;
        case 19: RowAvx2<19>(t, r); return;
        default: break;
        }
    }
    rows[kind >= 0 && kind <= 20 ? kind : 20](t, r, rowWaves);
}

int UsesColumnWaves(int32_t kind) { return (kind >= 6 && kind <= 8) || kind == 16 || kind == 20; }

// The number of column wave tables a kind reads: kinds 16 and 20 read the
// first two waves whatever the wave count.
int32_t WavesNeeded(int32_t kind) {
    if (!UsesColumnWaves(kind)) {
        return 0;
    }
    return kind == 16 || kind == 20 ? 2 : RenderState.waveCount;
}

// Whether the column wave tables of the kind are filled for this image.
int ColumnWavesReady(int32_t kind) {
    const RenderStateRecord& rs = RenderState;
    const int32_t needed = WavesNeeded(kind);
    if (needed == 0 || rs.cachedWaves < needed) {
        return 0;
    }
    for (int32_t i = 0; i < needed; i++) {
        if (rs.columnWaves[i] == 0) {
            return 0;
        }
    }
    return 1;
}

// Fill the per-image caches for the current image. They hold values that
// depend on WaveTable, the divisors, the column scale and columnSums only,
// so one fill serves every row of the image.
void RefreshCaches(int32_t kind) {
    RenderStateRecord& rs = RenderState;
    const int32_t maxX = rs.maxX;
    if (rs.cachedImage == 0 || (rs.currentRow == 0 && rs.blockSize == 16)) {
        if (rs.mirroredColumnSums != 0) {
            for (int32_t x = 0; x <= maxX; x++) {
                rs.mirroredColumnSums[x] = rs.columnSums[maxX - x];
            }
        }
        if (rs.doubledColumnSums != 0) {
            for (int32_t x = 0; x <= maxX; x++) {
                rs.doubledColumnSums[x] = rs.columnSums[WrapIndex(2 * x, maxX)];
            }
        }
        if (rs.columnTerms != 0) {
            for (int32_t x = 0; x <= maxX; x++) {
                rs.columnTerms[x] = (BYTE)ColumnTerm(x);
            }
        }
        if (rs.extendedColumnSums != 0) {
            for (int32_t i = 0; i <= maxX + RenderWrapColumns; i++) {
                rs.extendedColumnSums[i] = rs.columnSums[WrapIndex(i, maxX)];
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
        rs.sumsInRange = (int16_t)(lowest >= 0 && highestRow + highestColumn <= 32767);
        rs.sumsBounded = (int16_t)(largestRow + largestColumn <= 32767);
        int32_t largestWave = 0;
        for (int32_t i = 0; i < WaveTableLength; i++) {
            largestWave = Magnitude(WaveTable[i]) > largestWave ? Magnitude(WaveTable[i]) : largestWave;
        }
        rs.wavesBounded = (int16_t)(largestWave <= 16383);
        rs.cachedWaves = 0;
        rs.cachedImage = 1;
        // a number no earlier fill had, even after the record was cleared
        static uint32_t fills = 0;
        fills = fills == 0xFFFFFFFFu ? 1 : fills + 1;
        rs.cacheSerial = fills;
        warpedRowPairsKind = -1;
    }
    const int32_t needed = WavesNeeded(kind);
    if (rs.cachedWaves < needed) {
        int32_t filled = rs.cachedWaves;
        for (int32_t i = filled; i < needed && rs.columnWaves[i] != 0; i++) {
            for (int32_t x = 0; x <= maxX; x++) {
                // A zero divisor (kinds 16 and 20 of a one-wave image before
                // any two-wave image) gives an infinite or undefined quotient,
                // which RenderWaveAt takes as 0: entry 0 of the table.
                rs.columnWaves[i][x] = RenderWaveAt((double)x / (double)rs.columnDivisors[i]);
            }
            filled++;
        }
        rs.cachedWaves = (int16_t)filled;
    }
}

// Whether an unwarped row of the kind can run its row loop: every cache it
// reads is there, and the image's sums lie where the loop's narrower
// arithmetic gives exactly the results of the rules.
int FastRowPossible(int32_t kind) {
    const RenderStateRecord& rs = RenderState;
    if (rs.mirroredColumnSums == 0 || (kind == 8 && rs.doubledColumnSums == 0)) {
        return 0;
    }
    if ((kind == 2 || kind == 5 || kind == 17) && rs.columnTerms == 0) {
        return 0;
    }
    if (kind == 14) {
        return rs.extendedColumnSums != 0 && rs.sumsInRange && rs.shift >= 6;
    }
    // Kinds whose values could be negative with sums the set-up never makes,
    // and the band kinds (whose 16-bit division needs f below 2^15 and a
    // band width of 2 or more), leave such images to the direct way.
    if ((kind <= 2 || kind == 9 || kind == 17 || kind == 15) && !rs.sumsInRange) {
        return 0;
    }
    if (kind == 4 && !rs.sumsBounded) {
        return 0;
    }
    if ((kind == 1 || kind == 4 || kind == 15 || kind == 7 || kind == 8) && rs.bandWidth < 2) {
        return 0;
    }
    if (kind >= 6 && kind <= 8 && !rs.wavesBounded) {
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
    if (!rs.wavesBounded || !ColumnWavesReady(kind) || rs.mirroredColumnSums == 0 ||
        (kind == 8 && rs.doubledColumnSums == 0) || rs.maxX + 1 > WarpedColumnsMax || rs.maxY + 1 > WarpedColumnsMax) {
        return 0;
    }
    if (kind != 6 && rs.bandWidth < 2) {
        return 0;
    }
    return kind != 8 || (rs.maxX >= 1 && rs.maxY >= 1);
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
    if (!rs.warpEnabled && FastRowPossible(kind)) {
        RowTables t;
        t.columns = rs.columnSums;
        t.mirrored = rs.mirroredColumnSums;
        t.doubled = rs.doubledColumnSums;
        t.extended = rs.extendedColumnSums;
        t.terms = rs.columnTerms;
        t.waves = rs.columnWaves;
        t.out = rs.rowBuffer;
        RowValues r;
        r.maxX = rs.maxX;
        r.shift = rs.shift;
        r.rowHere = rs.rowSums[y];
        r.rowMirror = rs.rowSums[rs.maxY - y];
        r.rowDoubled = rs.rowSums[WrapIndex(2 * y, rs.maxY)];
        r.rowTerm = rowTerm;
        r.y = y;
        r.start = rs.alternate & 1;
        r.rowWave0 = RenderWaveAt((double)y / (double)rs.rowDivisors[0]);
        r.rowWave1 = RenderWaveAt((double)y / (double)rs.rowDivisors[1]);
        r.xorMagic = 65536 / SafeDivisor(rs.xorDivisor) + 1;
        BandMultiplier(rs.bandWidth, &r);
        r.waveCount = waves;
        r.bandWidth = (float)SafeDivisor(rs.bandWidth);
        r.waveDivisor = (float)waves;
        for (int32_t c = 0; c < 8; c++) {
            r.candidates[c] = rs.rowSums[WrapIndex(100 * c + y, rs.maxY)];
        }
        int32_t rowWaves[RenderMaxWaves];
        for (int32_t i = 0; i < waves; i++) {
            rowWaves[i] = rs.rowWaves[i];
        }
        FastComputeRow(t, r, rowWaves, kind);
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
    r.columnWaves = ColumnWavesReady(kind) ? rs.columnWaves : 0;
    if (rs.warpEnabled && kind >= 6 && kind <= 8 && HasAvx2() && WarpedWavesPossible(kind)) {
        RowTables t;
        t.columns = rs.columnSums;
        t.mirrored = rs.mirroredColumnSums;
        t.doubled = rs.doubledColumnSums;
        t.waves = rs.columnWaves;
        t.out = rs.rowBuffer;
        RowValues v;
        v.maxX = rs.maxX;
        v.y = y;
        v.shift = rs.shift;
        BandMultiplier(rs.bandWidth, &v);
        v.waveCount = waves;
        v.waveDivisor = (float)waves;
        int32_t rowWaves[RenderMaxWaves];
        for (int32_t i = 0; i < waves; i++) {
            rowWaves[i] = rs.rowWaves[i];
        }
        int done;
        switch (kind) {
        case 6: done = WarpedWaveRowAvx2<6>(t, v, rowWaves, r); break;
        case 7: done = WarpedWaveRowAvx2<7>(t, v, rowWaves, r); break;
        default: done = WarpedWaveRowAvx2<8>(t, v, rowWaves, r); break;
        }
        if (done) {
            return;
        }
    }
    DirectComputeRow(r, kind);
}
