// Coordinate warps: a pixel's column and row bent by one of four rules
// before the image kind reads the wave sums there.
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

#include "palette/palette.h"
#include "render/render.h"

namespace {

// Nearest single-precision value to 1/32766.
const float SineScale = 3.051944077014923e-05f;

// t truncated to 32 bits as RenderTruncate does, here inline.
inline int32_t Truncate(double t) { return (t > -2147483649.0 && t < 2147483648.0) ? (int32_t)t : 0; }

// The sine position of t: t truncated to 32 bits, its low 16 bits read as a
// signed number, the remainder by 2048 with the dividend's sign, and the
// magnitude of that.
inline int32_t SinePosition(double t) {
    int16_t low = (int16_t)(uint16_t)(Truncate(t) & 0xFFFF);
    int32_t rest = low % 2048;
    return rest < 0 ? -rest : rest;
}

inline double SineFactor(double t) { return (double)SineTable[SinePosition(t)] * (double)SineScale; }

// |trunc(v)| on the full 32-bit value. The magnitude of -2^31 does not fit
// in 32 bits; it is held at 2^31 - 1 (only a scale of the wrong sign could
// produce it), so that no remainder below can turn negative.
inline int32_t TruncatedMagnitude(double v) {
    int64_t n = Truncate(v);
    n = n < 0 ? -n : n;
    return (int32_t)(n > 2147483647 ? 2147483647 : n);
}

// What every pixel of an image's warp shares.
struct WarpValues {
    double scale;
    int32_t centreX;
    int32_t centreY;
    int32_t width; // the screen size the buffers were made for
    int32_t height;
    const int16_t* rows;
    const int16_t* columns;
};

WarpValues CurrentWarp() {
    WarpValues w;
    w.scale = (double)RenderState.warpScale;
    w.centreX = RenderState.maxX >> 1;
    w.centreY = RenderState.maxY >> 1;
    w.width = (int32_t)RenderState.maxX + 1;
    w.height = (int32_t)RenderState.maxY + 1;
    w.rows = RenderState.rowSums;
    w.columns = RenderState.columnSums;
    return w;
}

// One pixel; kind 0, 1, 2, or 3 for every other value.
template <int Kind> inline void WarpPixel(const WarpValues& w, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    const double wx = (double)x;
    const double wy = (double)y;
    double factor;
    if constexpr (Kind == 0 || Kind == 3) {
        const int32_t dx = x - w.centreX;
        const int32_t dy = y - w.centreY;
        const double radius = (double)(dx * dx + dy * dy);
        if constexpr (Kind == 0) {
            factor = SineFactor(radius / w.scale * 2048.0);
        } else {
            // The zoom tiles the screen: the buffers were sized from the
            // screen at the start of the run, so the remainders are taken by
            // that size.
            const double zoom = radius / w.scale;
            const int32_t nx = TruncatedMagnitude(wx * zoom);
            const int32_t ny = TruncatedMagnitude(wy * zoom);
            *outY = w.height > 0 ? ny % w.height : 0;
            *outX = w.width > 0 ? nx % w.width : 0;
            return;
        }
    } else if constexpr (Kind == 1) {
        const int32_t sum = (int32_t)w.rows[y] + (int32_t)w.columns[x];
        factor = SineFactor((double)sum / w.scale * 2048.0);
    } else {
        factor = SineFactor((double)w.rows[y] / w.scale * 2048.0) + SineFactor((double)w.columns[x] / w.scale * 2048.0);
    }
    *outY = TruncatedMagnitude(wy * factor);
    *outX = TruncatedMagnitude(wx * factor);
}

// ---- a strip of pixels at once ------------------------------------------
// The same arithmetic as WarpPixel, written without branches so that the
// compiler can vectorise it: the range check of the truncation as a
// select, the sine table read from a 32-bit copy (vector gathers read 32-bit
// entries), and the remainders of the zoom through an exact double quotient
// (both operands are below 2^31, so the truncated double quotient is the
// integer quotient).

int32_t SineWide[WaveTableLength];
int sineWideReady = 0;

inline int32_t TruncateWide(double t) {
    double c = t >= -2147483648.0 ? t : -2147483648.0; // a NaN becomes the bound
    c = c <= 2147483647.0 ? c : 2147483647.0;
    const int32_t n = (int32_t)c;
    return ((t > -2147483649.0) & (t < 2147483648.0)) ? n : 0;
}

inline int32_t MagnitudeWide(double v) {
    const int32_t n = TruncateWide(v);
    const uint32_t m = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    return (int32_t)(m > 2147483647u ? 2147483647u : m);
}

inline double SineFactorWide(double t) {
    const int16_t low = (int16_t)(uint16_t)(TruncateWide(t) & 0xFFFF);
    const int32_t rest = low % 2048;
    return (double)SineWide[rest < 0 ? -rest : rest] * (double)SineScale;
}

inline int32_t RemainderWide(int32_t n, int32_t d) {
    const int32_t q = (int32_t)((double)n / (double)d);
    return n - q * d;
}

template <int Kind>
__attribute__((always_inline)) inline void StripLoop(const WarpValues w, int32_t y, int32_t first, int32_t count,
                                                     const int16_t* __restrict columns, int32_t* __restrict xs,
                                                     int32_t* __restrict ys) {
    const double wy = (double)y;
    const int32_t dy = y - w.centreY;
    const int32_t dy2 = dy * dy;
    const int32_t rowSum = w.rows[y];
    const double rowFactor = Kind == 2 ? SineFactorWide((double)rowSum / w.scale * 2048.0) : 0.0;
    for (int32_t i = 0; i < count; i++) {
        const int32_t x = first + i;
        const double wx = (double)x;
        if constexpr (Kind == 3) {
            const int32_t dx = x - w.centreX;
            const double zoom = (double)(dx * dx + dy2) / w.scale;
            ys[i] = RemainderWide(MagnitudeWide(wy * zoom), w.height);
            xs[i] = RemainderWide(MagnitudeWide(wx * zoom), w.width);
        } else {
            double factor;
            if constexpr (Kind == 0) {
                const int32_t dx = x - w.centreX;
                factor = SineFactorWide((double)(dx * dx + dy2) / w.scale * 2048.0);
            } else if constexpr (Kind == 1) {
                factor = SineFactorWide((double)(rowSum + (int32_t)columns[x]) / w.scale * 2048.0);
            } else {
                factor = rowFactor + SineFactorWide((double)columns[x] / w.scale * 2048.0);
            }
            ys[i] = MagnitudeWide(wy * factor);
            xs[i] = MagnitudeWide(wx * factor);
        }
    }
}

// ---- the same with AVX2, four pixels at a time -------------------------
// Every step is the IEEE double operation of the code above, lane by lane.
// What does not change from pixel to pixel is computed once: the ripple and
// the zoom depend on the column only through |x - centreX|, so one division
// serves the two pixels at the same distance left and right of the centre
// (and a row is computed whole, then handed out a strip at a time); the
// sine factors SineTable[p] x k are read from a table of doubles; and the
// zoom's remainders are taken exactly through the reciprocal of the screen
// size instead of a division.

__attribute__((target("avx2"))) inline __m128i TruncateAvx2(__m256d t) {
    const __m256d low = _mm256_set1_pd(-2147483649.0);
    const __m256d high = _mm256_set1_pd(2147483648.0);
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(t, low, _CMP_GT_OQ), _mm256_cmp_pd(t, high, _CMP_LT_OQ));
    // The comparison masks are 64-bit; their low halves make the 32-bit mask.
    // (Outside the range the conversion gives 0x80000000; the mask makes it 0.)
    const __m256i wide = _mm256_castpd_si256(inside);
    const __m128i packed =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm256_castsi256_si128(wide)),
                                        _mm_castsi128_ps(_mm256_extracti128_si256(wide, 1)), _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm_and_si128(_mm256_cvttpd_epi32(t), packed);
}

__attribute__((target("avx2"))) inline __m128i MagnitudeAvx2(__m256d v) {
    return _mm_min_epu32(_mm_abs_epi32(TruncateAvx2(v)), _mm_set1_epi32(2147483647));
}

// |trunc(v)| for a product whose magnitude is known to stay below 2^31:
// the conversion itself, without the range check.
__attribute__((target("avx2"))) inline __m128i SmallMagnitudeAvx2(__m256d v) {
    return _mm_abs_epi32(_mm256_cvttpd_epi32(v));
}

// P(t) in each lane. Outside the 32-bit range the conversion gives
// 0x80000000, whose low 16 bits are 0: the position of the 0 that
// TruncateWide gives there, so no range check is needed.
__attribute__((target("avx2"))) inline __m128i SinePositionAvx2(__m256d t) {
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(_mm256_cvttpd_epi32(t), 16), 16);
    // |low % 2048| with the dividend's sign is |low| mod 2048
    return _mm_and_si128(_mm_abs_epi32(low), _mm_set1_epi32(2047));
}

// 1 when every value up to `largest` in magnitude truncates inside the
// 32-bit range, with room for the rounding of the products that reach it
// (the bound is taken at 2^30, far beyond any rounding; the products are
// of coordinates below width + 4 or height + 4 and quotients up to the
// row's largest, so they stay below the bound).
inline int Inside32(double largest) { return largest < 1073741824.0; }

// SineTable[p] x k for every position p, as SineFactor computes it.
double SineFactors[WaveTableLength];

// The factors of the four positions at p (each 0 ... 2047) by plain loads,
// which cost less than a gather instruction on the machines measured.
__attribute__((target("avx2"))) inline __m256d SineFactorsAvx2(const int32_t* p) {
    const __m128d a = _mm_loadh_pd(_mm_load_sd(SineFactors + p[0]), SineFactors + p[1]);
    const __m128d b = _mm_loadh_pd(_mm_load_sd(SineFactors + p[2]), SineFactors + p[3]);
    return _mm256_set_m128d(b, a);
}

// v mod d for 0 <= v < 2^31 and 1 <= d <= 32768, through the double
// reciprocal: v (1 / d) is within 2^-20 of v / d, which lies at least 1 / d
// >= 2^-15 below the next integer unless it is one; so the truncated
// product is the integer quotient or, when d divides v, one less, and one
// subtraction of d puts the remainder right.
__attribute__((target("avx2"))) inline __m128i RemainderByReciprocalAvx2(__m128i v, __m256d reciprocal, __m128i d) {
    const __m128i q = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(v), reciprocal));
    const __m128i r = _mm_sub_epi32(v, _mm_mullo_epi32(q, d));
    return _mm_sub_epi32(r, _mm_andnot_si128(_mm_cmpgt_epi32(d, r), d));
}

// 1 when every ripple factor, two sine entries times k, stays below 1 in
// magnitude: then a coordinate below 2^15 times a factor stays below 2^15,
// and the kinds 0, 1 and 2 need no range check on their products. (It holds
// for the sine table as it is; the check keeps the shortcut honest.)
int sineFactorsSmall = 0;

__attribute__((target("avx2"))) inline __m128i RippleAvx2(__m256d coordinate, __m256d factor, int small) {
    const __m256d product = _mm256_mul_pd(coordinate, factor);
    return small ? SmallMagnitudeAvx2(product) : MagnitudeAvx2(product);
}

// The warped coordinates of one whole row of the ripple (kind 0) or the
// zoom (kind 3), four distances d from the centre column at a time: the
// pixels x = centreX + d, ... (stored in order) and x = centreX - d, ...
// (stored reversed) share the distance's factor and new row. The last
// step can reach up to three entries past either end of the row, so xs and
// ys must have room there (the row arrays below have RowPad entries each
// side); what lands there is never read.
enum { WarpMaxColumns = 32768, RowPad = 8 };

// Each of the two loops below runs in two passes over a block: the
// divisions (and, for the ripples, the sine positions) first, then the
// table reads and the products. One pass with both would make each step a
// chain too long for the processor to overlap enough steps of it.
enum { PassBlock = 256 };

template <int Kind>
__attribute__((target("avx2"))) void RadialRowAvx2(const WarpValues& w, int32_t y, int32_t* xs, int32_t* ys) {
    const int32_t dy = y - w.centreY;
    const __m128i dy2 = _mm_set1_epi32(dy * dy);
    const __m256d scale = _mm256_set1_pd(w.scale);
    const __m256d turn = _mm256_set1_pd(2048.0);
    const __m256d wy = _mm256_set1_pd((double)y);
    const __m256d widthReciprocal = _mm256_set1_pd(1.0 / (double)w.width);
    const __m256d heightReciprocal = _mm256_set1_pd(1.0 / (double)w.height);
    const __m128i width = _mm_set1_epi32(w.width);
    const __m128i height = _mm_set1_epi32(w.height);
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
    const int small = sineFactorsSmall;
    const int32_t cx = w.centreX;
    const int32_t right = w.width - 1 - cx;
    const int32_t farthest = right > cx ? right : cx;
    // The largest quotient of the row (the last step's lanes reach three
    // distances past the farthest), and so the largest product: when the
    // products stay inside 32 bits the zoom's truncations need no range
    // check.
    const double largest = (double)((farthest + 3) * (farthest + 3) + dy * dy) / w.scale;
    const int insideProducts = Inside32(largest * (double)(w.width > w.height ? w.width + 4 : w.height + 4));
    alignas(32) double quotients[PassBlock];
    alignas(32) int32_t positions[PassBlock];
    for (int32_t block = 0; block <= farthest; block += PassBlock) {
        const int32_t end = farthest + 1 - block < PassBlock ? farthest + 1 - block : PassBlock;
        for (int32_t i = 0; i < end; i += 4) {
            const __m128i dx = _mm_add_epi32(_mm_set1_epi32(block + i), steps);
            // dx^2 + dy^2 below 2^29 for screens up to 32768 pixels across
            const __m256d quotient =
                _mm256_div_pd(_mm256_cvtepi32_pd(_mm_add_epi32(_mm_mullo_epi32(dx, dx), dy2)), scale);
            if constexpr (Kind == 3) {
                _mm256_store_pd(quotients + i, quotient);
            } else {
                _mm_store_si128((__m128i*)(void*)(positions + i), SinePositionAvx2(_mm256_mul_pd(quotient, turn)));
            }
        }
        for (int32_t i = 0; i < end; i += 4) {
            const int32_t d = block + i;
            const __m256d toRight = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(cx + d), steps));
            const __m256d toLeft = _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_set1_epi32(cx - d), steps));
            __m128i ny, nxRight, nxLeft;
            if constexpr (Kind == 3) {
                const __m256d quotient = _mm256_load_pd(quotients + i);
                const __m256d productY = _mm256_mul_pd(wy, quotient);
                const __m256d productRight = _mm256_mul_pd(toRight, quotient);
                const __m256d productLeft = _mm256_mul_pd(toLeft, quotient);
                if (insideProducts) {
                    ny = SmallMagnitudeAvx2(productY);
                    nxRight = SmallMagnitudeAvx2(productRight);
                    nxLeft = SmallMagnitudeAvx2(productLeft);
                } else {
                    ny = MagnitudeAvx2(productY);
                    nxRight = MagnitudeAvx2(productRight);
                    nxLeft = MagnitudeAvx2(productLeft);
                }
                ny = RemainderByReciprocalAvx2(ny, heightReciprocal, height);
                nxRight = RemainderByReciprocalAvx2(nxRight, widthReciprocal, width);
                nxLeft = RemainderByReciprocalAvx2(nxLeft, widthReciprocal, width);
            } else {
                const __m256d factor = SineFactorsAvx2(positions + i);
                ny = RippleAvx2(wy, factor, small);
                nxRight = RippleAvx2(toRight, factor, small);
                nxLeft = RippleAvx2(toLeft, factor, small);
            }
            const int32_t mirrored = cx - d - 3; // the left pixels' first column
            _mm_storeu_si128((__m128i*)(void*)(xs + cx + d), nxRight);
            _mm_storeu_si128((__m128i*)(void*)(ys + cx + d), ny);
            _mm_storeu_si128((__m128i*)(void*)(xs + mirrored), _mm_shuffle_epi32(nxLeft, _MM_SHUFFLE(0, 1, 2, 3)));
            _mm_storeu_si128((__m128i*)(void*)(ys + mirrored), _mm_shuffle_epi32(ny, _MM_SHUFFLE(0, 1, 2, 3)));
        }
    }
}

// The sine positions P((sums[i] + added) / S x 2048) of the sums at
// sums[0 ... end - 1] (end a multiple of 4), into positions: the first
// pass of the sum ripples.
__attribute__((target("avx2"))) inline void SumPositionsAvx2(const int16_t* sums, __m128i added, __m256d scale,
                                                             int32_t end, int32_t* positions) {
    const __m256d turn = _mm256_set1_pd(2048.0);
    for (int32_t i = 0; i < end; i += 4) {
        const __m128i sum =
            _mm_add_epi32(_mm_cvtepi16_epi32(_mm_loadl_epi64((const __m128i*)(const void*)(sums + i))), added);
        const __m256d position = _mm256_mul_pd(_mm256_div_pd(_mm256_cvtepi32_pd(sum), scale), turn);
        _mm_store_si128((__m128i*)(void*)(positions + i), SinePositionAvx2(position));
    }
}

// Kind 2's column factors, SineTable[P(columnSums[x] / S x 2048)] x k: they
// do not change from row to row, so while the renderer's caches hold the
// image (RenderCaches' cachedImage and cacheSerial) they are computed once
// per image and scale, at the first warped row that needs them.
double ColumnFactors[WarpMaxColumns];
struct ColumnFactorKey {
    int32_t valid;
    uint32_t serial;
    double scale;
    int32_t width;
    const int16_t* columns;
    bool operator==(const ColumnFactorKey&) const = default;
};
ColumnFactorKey columnFactorKey;

// The column factors of the image, or 0 when the image is not one the
// caches hold.
__attribute__((target("avx2"))) const double* ImageColumnFactors(const WarpValues& w) {
    const RenderCachesRecord& rc = RenderCaches;
    if (!rc.cachedImage || rc.cacheSerial == 0) {
        return 0;
    }
    const ColumnFactorKey wanted = {1, rc.cacheSerial, w.scale, w.width, w.columns};
    if (columnFactorKey == wanted) {
        return ColumnFactors;
    }
    const __m256d scale = _mm256_set1_pd(w.scale);
    alignas(32) int32_t positions[PassBlock];
    const int32_t vectors = w.width & ~3;
    for (int32_t block = 0; block < vectors; block += PassBlock) {
        const int32_t end = vectors - block < PassBlock ? vectors - block : PassBlock;
        SumPositionsAvx2(w.columns + block, _mm_setzero_si128(), scale, end, positions);
        for (int32_t i = 0; i < end; i += 4) {
            _mm256_storeu_pd(ColumnFactors + block + i, SineFactorsAvx2(positions + i));
        }
    }
    for (int32_t x = vectors; x < w.width; x++) {
        ColumnFactors[x] = SineFactor((double)w.columns[x] / w.scale * 2048.0);
    }
    columnFactorKey = wanted;
    return ColumnFactors;
}

// The sum ripple (kind 1) and the split ripple (kind 2) for the pixels
// first ... first + count - 1, four at a time; the pixels left over go
// through WarpPixel.
template <int Kind>
__attribute__((target("avx2"))) void SumStripAvx2(const WarpValues& w, int32_t y, int32_t first, int32_t count,
                                                  int32_t* __restrict xs, int32_t* __restrict ys) {
    const __m256d scale = _mm256_set1_pd(w.scale);
    const __m256d wy = _mm256_set1_pd((double)y);
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
    const int small = sineFactorsSmall;
    const int32_t rowSum = w.rows[y];
    const __m128i added = _mm_set1_epi32(Kind == 1 ? rowSum : 0);
    const __m256d rowFactor = _mm256_set1_pd(Kind == 2 ? SineFactor((double)rowSum / w.scale * 2048.0) : 0.0);
    const int16_t* columns = w.columns + first;
    const int32_t vectors = count & ~3;
    const double* columnFactors = Kind == 2 ? ImageColumnFactors(w) : 0;
    if (columnFactors != 0) {
        for (int32_t i = 0; i < vectors; i += 4) {
            // the row's factor plus the column's, as the pixel rule adds them
            const __m256d factor = _mm256_add_pd(rowFactor, _mm256_loadu_pd(columnFactors + first + i));
            const __m256d wx = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(first + i), steps));
            _mm_storeu_si128((__m128i*)(void*)(xs + i), RippleAvx2(wx, factor, small));
            _mm_storeu_si128((__m128i*)(void*)(ys + i), RippleAvx2(wy, factor, small));
        }
    } else {
        alignas(32) int32_t positions[PassBlock];
        for (int32_t block = 0; block < vectors; block += PassBlock) {
            const int32_t end = vectors - block < PassBlock ? vectors - block : PassBlock;
            SumPositionsAvx2(columns + block, added, scale, end, positions);
            for (int32_t i = 0; i < end; i += 4) {
                __m256d factor = SineFactorsAvx2(positions + i);
                if constexpr (Kind == 2) {
                    factor = _mm256_add_pd(rowFactor, factor);
                }
                const int32_t at = block + i;
                const __m256d wx = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(first + at), steps));
                _mm_storeu_si128((__m128i*)(void*)(xs + at), RippleAvx2(wx, factor, small));
                _mm_storeu_si128((__m128i*)(void*)(ys + at), RippleAvx2(wy, factor, small));
            }
        }
    }
    for (int32_t i = vectors; i < count; i++) {
        WarpPixel<Kind>(w, first + i, y, &xs[i], &ys[i]);
    }
}

// The last row computed whole: its coordinates, and what they were computed
// for. Only the ripple and the zoom are kept (they depend on the geometry
// and the scale alone); the sum kinds are computed for each request.
int32_t RowXs[WarpMaxColumns + 2 * RowPad];
int32_t RowYs[WarpMaxColumns + 2 * RowPad];

struct RowKey {
    int32_t valid;
    int32_t kind;
    int32_t y;
    int32_t centreX;
    int32_t centreY;
    int32_t width;
    int32_t height;
    double scale;
    bool operator==(const RowKey&) const = default;
};
RowKey rowKey;

// 1 when the AVX2 way can serve rows of this warp: the processor has AVX2,
// it is allowed, and the screen fits the row arrays.
int WholeRowsPossible(const WarpValues& w) {
    static const int avx2 = __builtin_cpu_supports("avx2");
    return avx2 && RenderAllowAvx2 && w.width > 0 && w.height > 0 && w.width <= WarpMaxColumns;
}

// The whole row y into RowXs and RowYs (from entry RowPad on).
__attribute__((target("avx2"))) void WholeRowAvx2(const WarpValues& w, int32_t kind, int32_t y) {
    const int kept = kind == 0 || kind == 3;
    const RowKey wanted = {kept, kind, y, w.centreX, w.centreY, w.width, w.height, w.scale};
    if (kept && rowKey == wanted) {
        return;
    }
    int32_t* xs = RowXs + RowPad;
    int32_t* ys = RowYs + RowPad;
    switch (kind) {
    case 0: RadialRowAvx2<0>(w, y, xs, ys); break;
    case 1: SumStripAvx2<1>(w, y, 0, w.width, xs, ys); break;
    case 2: SumStripAvx2<2>(w, y, 0, w.width, xs, ys); break;
    default: RadialRowAvx2<3>(w, y, xs, ys); break;
    }
    rowKey = wanted;
}

void WarpStrip(const WarpValues& w, int32_t kind, int32_t y, int32_t first, int32_t count, int32_t* xs, int32_t* ys) {
    if (WholeRowsPossible(w) && first >= 0 && count >= 0 && first + count <= w.width && y >= 0 && y < w.height) {
        if (kind == 1) {
            SumStripAvx2<1>(w, y, first, count, xs, ys);
        } else if (kind == 2) {
            SumStripAvx2<2>(w, y, first, count, xs, ys);
        } else {
            WholeRowAvx2(w, kind, y);
            memcpy(xs, RowXs + RowPad + first, (size_t)count * sizeof *xs);
            memcpy(ys, RowYs + RowPad + first, (size_t)count * sizeof *ys);
        }
        return;
    }
    switch (kind) {
    case 0: StripLoop<0>(w, y, first, count, w.columns, xs, ys); break;
    case 1: StripLoop<1>(w, y, first, count, w.columns, xs, ys); break;
    case 2: StripLoop<2>(w, y, first, count, w.columns, xs, ys); break;
    default: StripLoop<3>(w, y, first, count, w.columns, xs, ys); break;
    }
}

void PrepareTables() {
    if (sineWideReady) {
        return;
    }
    int32_t largest = 0;
    for (int i = 0; i < WaveTableLength; i++) {
        SineWide[i] = SineTable[i];
        SineFactors[i] = (double)SineTable[i] * (double)SineScale;
        largest = abs(SineTable[i]) > largest ? abs(SineTable[i]) : largest;
    }
    sineFactorsSmall = largest <= 16383; // two factors: below 2 x 16383 x k < 1
    sineWideReady = 1;
}

int32_t WarpKindOf(int32_t kind) { return kind >= 0 && kind <= 2 ? kind : 3; }

} // namespace

void WarpCoordinates(int32_t* x, int32_t* y, int16_t kind) {
    const WarpValues w = CurrentWarp();
    switch (kind) {
    case 0: WarpPixel<0>(w, *x, *y, x, y); break;
    case 1: WarpPixel<1>(w, *x, *y, x, y); break;
    case 2: WarpPixel<2>(w, *x, *y, x, y); break;
    default: WarpPixel<3>(w, *x, *y, x, y); break;
    }
}

void WarpRow(int32_t y, int32_t first, int32_t count, int32_t* xs, int32_t* ys) {
    const WarpValues w = CurrentWarp();
    PrepareTables();
    WarpStrip(w, WarpKindOf(RenderState.warpKind), y, first, count, xs, ys);
}

int WarpWholeRow(int32_t y, const int32_t** xs, const int32_t** ys) {
    const WarpValues w = CurrentWarp();
    if (!WholeRowsPossible(w) || y < 0 || y >= w.height) {
        return 0;
    }
    PrepareTables();
    // Callers index tables with these coordinates unchecked: they lie on the
    // screen because the ripple factors stay below 1 in magnitude (so
    // |trunc(x f)| <= x) and the zoom's remainders lie in 0 ... size - 1.
    if (!sineFactorsSmall) {
        return 0;
    }
    WholeRowAvx2(w, WarpKindOf(RenderState.warpKind), y);
    *xs = RowXs + RowPad;
    *ys = RowYs + RowPad;
    return 1;
}
