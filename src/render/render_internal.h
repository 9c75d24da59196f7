// The renderer's own declarations, included by src/render/*.cpp only: the
// arithmetic of the image kinds, the records a row is computed from, the
// portable row loops (inline here, because the AVX2 loops finish their rows
// with them and must compile them into their own functions), the AVX2
// helpers of both AVX2 files, and the functions that one file of the
// renderer calls in another. Nothing here is called per pixel across files:
// what a loop calls is inline.
#pragma once

#include <immintrin.h>

#include "common/blocks.h"
#include "palette/palette.h"
#include "render/render.h"

// ---- the renderer's blocks (image_setup.cpp) --------------------------------

// A zero-filled, locked block for one of the renderer's buffers or caches
// (see common/blocks.h). 0, with *block 0, when the size is below 1 or
// beyond what one local block can hold (0xFFFF bytes), or when the block
// cannot be had.
void* AllocateBuffer(HLOCAL* block, long bytes);

// A buffer's block given back; the block and the buffer are both forgotten.
template <typename T> inline void FreeBuffer(HLOCAL* block, T*& memory) {
    FreeBlock(block);
    memory = 0;
}

// ---- the wave table and truncation (image_setup.cpp) ------------------------

// W(t), the wave-table entry at t truncated toward zero and reduced modulo
// 2048; the set-up's sums and the image kinds both read the table so.
int16_t RenderWaveAt(double t);
// t truncated toward zero to a 32-bit integer; 0 for a value a 32-bit
// integer cannot hold (never reached with the set-up's own values).
int32_t RenderTruncate(double t);

// ---- the arithmetic of the image kinds --------------------------------------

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

// colTerm of column wx, 0 ... 234: kinds 2, 5 and 17 XOR it with the row's
// term.
inline int32_t ColumnTerm(int32_t wx) { return RenderTruncate((double)wx * (double)RenderState.columnScale) % 235; }

// ---- the direct way (kind_rules.cpp) ----------------------------------------

// What the rules read besides RenderState, for one row.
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

// The pixels first ... last of the row, from right to left, into rowBuffer.
// xs and ys hold the warped coordinates of those pixels (entry 0 for pixel
// first), or are 0 for an unwarped row. Toggling kinds toggle `alternate`
// once per pixel, and kind 18 leaves `shift` as its last pixel set it.
void DirectPixelsOfKind(const DirectRow& r, int32_t kind, int32_t first, int32_t last, const int32_t* xs,
                        const int32_t* ys);
// The whole row the direct way, warping its coordinates a strip at a time
// when warpEnabled.
void DirectComputeRow(const DirectRow& r, int32_t kind);

// ---- the records of a row loop ----------------------------------------------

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

// A row loop of one kind over the whole unwarped row (the warped wave rows
// have their own entry, WarpedWaveRow). rowWaves: the row's wave values of
// kinds 6, 7 and 8, W(y / rowDivisors[i]) for i below the wave count.
typedef void (*RowFunction)(const RowTables& t, const RowValues& r, const int32_t* rowWaves);
// Every kind's portable loop, with its AVX2 copy chosen at run time
// (row_loops.cpp); entry k for kind k.
extern const RowFunction PortableRowLoops[21];
// The kinds written out with AVX2 intrinsics (row_loops_avx2.cpp), 0 for the
// others; only for a processor with AVX2.
extern const RowFunction Avx2RowLoops[21];

// ---- the portable row loops -------------------------------------------------
// Shaped so that the compiler vectorises them. Most kinds run in 16-bit
// lanes: the set-up's sums lie in 0 ... 16383 (-16383 ... 16383 for kinds 3
// to 8), so every value fits in 16 bits; an image whose sums do not (a record
// filled by other means) takes the direct way (RenderCaches' flags
// sumsInRange, sumsBounded, wavesBounded; see FastRowPossible).
//
// Divisions by a run-time divisor are done where that is exact: for
// integers 0 <= a < 2^24 and b >= 1 the single-precision quotient truncates
// to a / b, because its rounding error (below a / b * 2^-24 < 1 / b) is
// smaller than the distance from a / b to the next integer (at least 1 / b);
// the band division in 16 bits and the XOR quotient use multipliers whose
// exactness is shown where they are defined.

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

// ---- AVX2 lanes, for row_loops_avx2.cpp and warped_rows_avx2.cpp ------------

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

// ---- warped rows of kinds 6, 7 and 8 with AVX2 (warped_rows_avx2.cpp) -------

// The widest and highest screen the warped AVX2 rows serve.
enum { WarpedColumnsMax = 32768 };

// A warped row of kind 6, 7 or 8 through its AVX2 loop, for a row where
// WarpedWavesPossible holds and the processor has AVX2; the last pixels go
// the direct way through `direct`. 1 when the row is drawn; 0 (nothing
// drawn) when the warp cannot give the row whole.
int WarpedWaveRow(int32_t kind, const RowTables& t, const RowValues& r, const int32_t* rowWaves,
                  const DirectRow& direct);

// ---- the per-image caches (image_caches.cpp) --------------------------------

inline int UsesColumnWaves(int32_t kind) { return (kind >= 6 && kind <= 8) || kind == 16 || kind == 20; }

// The number of column wave tables a kind reads: kinds 16 and 20 read the
// first two waves whatever the wave count.
inline int32_t WavesNeeded(int32_t kind) {
    if (!UsesColumnWaves(kind)) {
        return 0;
    }
    return kind == 16 || kind == 20 ? 2 : RenderState.waveCount;
}

// Whether the column wave tables of the kind are filled for this image.
inline int ColumnWavesReady(int32_t kind) {
    const RenderCachesRecord& rc = RenderCaches;
    const int32_t needed = WavesNeeded(kind);
    if (needed == 0 || rc.cachedWaves < needed) {
        return 0;
    }
    for (int32_t i = 0; i < needed; i++) {
        if (rc.columnWaves[i] == 0) {
            return 0;
        }
    }
    return 1;
}

// The cache blocks of the run, after the renderer's buffers (AllocateBuffers
// calls it; a block that cannot be had stays 0); and all of them given back
// (RenderShutdown).
void AllocateCaches();
void FreeCaches();
// Bring the caches to the current image before a row of `kind` is computed:
// everything at the first row of an image's first pass or when cachedImage
// is 0, and the column wave tables the kind reads.
void RefreshCaches(int32_t kind);
