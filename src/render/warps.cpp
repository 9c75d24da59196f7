// Coordinate warps: a pixel's column and row bent by one of four rules
// before the image kind reads the wave sums there.
#include <cstdlib>
#include <immintrin.h>

#include "palette/palette.h"
#include "render/render.h"

#pragma GCC optimize("O3")

namespace {

// Nearest single-precision value to 1/32766.
const float SineScale = 3.051944077014923e-05f;

// t truncated to 32 bits as RenderTruncate does, here inline.
inline int32_t Truncate(double t)
{
    return (t > -2147483649.0 && t < 2147483648.0) ? (int32_t)t : 0;
}

// The sine position of t: t truncated to 32 bits, its low 16 bits read as a
// signed number, the remainder by 2048 with the dividend's sign, and the
// magnitude of that.
inline int32_t SinePosition(double t)
{
    int16_t low = (int16_t)(uint16_t)(Truncate(t) & 0xFFFF);
    int32_t rest = low % 2048;
    return rest < 0 ? -rest : rest;
}

inline double SineFactor(double t)
{
    return (double)SineTable[SinePosition(t)] * (double)SineScale;
}

// |trunc(v)| on the full 32-bit value. The magnitude of -2^31 does not fit
// in 32 bits; it is held at 2^31 - 1 (only a scale of the wrong sign could
// produce it), so that no remainder below can turn negative.
inline int32_t TruncatedMagnitude(double v)
{
    int64_t n = Truncate(v);
    n = n < 0 ? -n : n;
    return (int32_t)(n > 2147483647 ? 2147483647 : n);
}

// What every pixel of an image's warp shares.
struct WarpValues {
    double scale;
    int32_t centreX;
    int32_t centreY;
    int32_t width;  // the screen size the buffers were made for
    int32_t height;
    const int16_t* rows;
    const int16_t* columns;
};

WarpValues CurrentWarp()
{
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
template <int Kind>
inline void WarpPixel(const WarpValues& w, int32_t x, int32_t y, int32_t* outX, int32_t* outY)
{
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

inline int32_t TruncateWide(double t)
{
    double c = t >= -2147483648.0 ? t : -2147483648.0; // a NaN becomes the bound
    c = c <= 2147483647.0 ? c : 2147483647.0;
    const int32_t n = (int32_t)c;
    return ((t > -2147483649.0) & (t < 2147483648.0)) ? n : 0;
}

inline int32_t MagnitudeWide(double v)
{
    const int32_t n = TruncateWide(v);
    const uint32_t m = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    return (int32_t)(m > 2147483647u ? 2147483647u : m);
}

inline double SineFactorWide(double t)
{
    const int16_t low = (int16_t)(uint16_t)(TruncateWide(t) & 0xFFFF);
    const int32_t rest = low % 2048;
    return (double)SineWide[rest < 0 ? -rest : rest] * (double)SineScale;
}

inline int32_t RemainderWide(int32_t n, int32_t d)
{
    const int32_t q = (int32_t)((double)n / (double)d);
    return n - q * d;
}

template <int Kind>
__attribute__((always_inline)) inline void StripLoop(const WarpValues w, int32_t y, int32_t first, int32_t count,
                                                     const int16_t* __restrict columns, int32_t* __restrict xs,
                                                     int32_t* __restrict ys)
{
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
// the zoom depend on the column only through |x - centreX| (one value per
// distance, per row), the sine entries of kinds 1 and 2 on the sum only (one
// table per scale), and the zoom's remainders are taken exactly through the
// reciprocal of the screen size instead of a division.

__attribute__((target("avx2"))) inline __m128i TruncateAvx2(__m256d t)
{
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

__attribute__((target("avx2"))) inline __m128i MagnitudeAvx2(__m256d v)
{
    return _mm_min_epu32(_mm_abs_epi32(TruncateAvx2(v)), _mm_set1_epi32(2147483647));
}

__attribute__((target("avx2"))) inline __m128i SinePositionAvx2(__m256d t)
{
    const __m128i n = TruncateAvx2(t);
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(n, 16), 16);
    // |low % 2048| with the dividend's sign is |low| mod 2048
    return _mm_and_si128(_mm_abs_epi32(low), _mm_set1_epi32(2047));
}



// v mod d for 0 <= v < 2^31 and 1 <= d <= 32768, through the double
// reciprocal: v (1 / d) is within 2^-20 of v / d, which lies at least 1 / d
// >= 2^-15 below the next integer unless it is one; so the truncated
// product is the integer quotient or, when d divides v, one less, and one
// subtraction of d puts the remainder right.
__attribute__((target("avx2"))) inline __m128i RemainderByReciprocalAvx2(__m128i v, __m256d reciprocal, __m128i d)
{
    const __m128i q = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(v), reciprocal));
    const __m128i r = _mm_sub_epi32(v, _mm_mullo_epi32(q, d));
    return _mm_sub_epi32(r, _mm_andnot_si128(_mm_cmpgt_epi32(d, r), d));
}

// The ripple factor (kind 0) or the zoom (kind 3) of every column of a row.
// Both depend on the column only through dx squared, so they are computed
// once per distance |dx| from the centre and spread over the row; the row
// last computed is kept, since a row is warped a strip at a time.
enum { WarpMaxColumns = 32768 };
double DistanceFactors[WarpMaxColumns / 2 + 8];
int32_t DistancePositions[WarpMaxColumns / 2 + 8];
// The new row of the row's pixels at each distance: y times the factor
// depends on the distance alone as well.
int32_t DistanceRows[WarpMaxColumns / 2 + 8];

struct RowFactorKey {
    int32_t valid;
    int32_t kind;
    int32_t y;
    int32_t centreX;
    int32_t centreY;
    int32_t width;
    int32_t height;
    double scale;
};
RowFactorKey rowFactorKey;

__attribute__((target("avx2"))) const double* RowFactorsAvx2(const WarpValues& w, int32_t kind, int32_t y)
{
    RowFactorKey& k = rowFactorKey;
    if (k.valid && k.kind == kind && k.y == y && k.centreX == w.centreX && k.centreY == w.centreY &&
        k.width == w.width && k.height == w.height && k.scale == w.scale) {
        return DistanceFactors;
    }
    const int32_t dy = y - w.centreY;
    const __m128i dy2 = _mm_set1_epi32(dy * dy);
    const __m256d scale = _mm256_set1_pd(w.scale);
    const __m256d turn = _mm256_set1_pd(2048.0);
    const int32_t right = w.width - 1 - w.centreX;
    const int32_t farthest = right > w.centreX ? right : w.centreX;
    for (int32_t d = 0; d <= farthest; d += 4) {
        const __m128i dx = _mm_add_epi32(_mm_set1_epi32(d), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d radius = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_mullo_epi32(dx, dx), dy2));
        const __m256d quotient = _mm256_div_pd(radius, scale);
        if (kind == 3) {
            _mm256_storeu_pd(DistanceFactors + d, quotient);
        } else {
            _mm_storeu_si128((__m128i*)(void*)(DistancePositions + d), SinePositionAvx2(_mm256_mul_pd(quotient, turn)));
        }
    }
    const int32_t filled = (farthest + 4) & ~3; // the vectors above wrote this many
    if (kind != 3) {
        // the sine entries by plain loads, which cost less than gathers here
        for (int32_t d = 0; d < filled; d++) {
            DistanceFactors[d] = (double)SineTable[DistancePositions[d]] * (double)SineScale;
        }
    }
    const __m256d wy = _mm256_set1_pd((double)y);
    const __m256d heightReciprocal = _mm256_set1_pd(1.0 / (double)w.height);
    const __m128i height = _mm_set1_epi32(w.height);
    for (int32_t d = 0; d < filled; d += 4) {
        const __m128i ny = MagnitudeAvx2(_mm256_mul_pd(wy, _mm256_loadu_pd(DistanceFactors + d)));
        _mm_storeu_si128((__m128i*)(void*)(DistanceRows + d),
                         kind == 3 ? RemainderByReciprocalAvx2(ny, heightReciprocal, height) : ny);
    }
    k.valid = 1;
    k.kind = kind;
    k.y = y;
    k.centreX = w.centreX;
    k.centreY = w.centreY;
    k.width = w.width;
    k.height = w.height;
    k.scale = w.scale;
    return DistanceFactors;
}

// The sine entry of every sum s that kinds 1 and 2 look up,
// SineTable[P(s / S x 2048)], for one scale S: it depends on nothing else,
// so the entries of an image are computed once, as its rows first need them.
// Sums of two 16-bit entries lie in -65536 ... 65534.
enum { SumSineOffset = 65536 };
int16_t SumSineTable[2 * SumSineOffset];
struct SumSineKey {
    int32_t valid;
    double scale;
    int32_t lowest;
    int32_t highest;
};
SumSineKey sumSineKey;

// The table, offset so that entry s is the sum s's, holding at least the
// sums lowest ... highest.
const int16_t* SumSines(double scale, int32_t lowest, int32_t highest)
{
    SumSineKey& k = sumSineKey;
    if (!k.valid || !(k.scale == scale)) {
        k.valid = 1;
        k.scale = scale;
        k.lowest = lowest;
        k.highest = lowest - 1; // nothing yet
    }
    if (k.highest < k.lowest) {
        for (int32_t s = lowest; s <= highest; s++) {
            SumSineTable[s + SumSineOffset] = SineTable[SinePosition((double)s / scale * 2048.0)];
        }
        k.lowest = lowest;
        k.highest = highest;
    } else {
        for (int32_t s = lowest; s < k.lowest; s++) {
            SumSineTable[s + SumSineOffset] = SineTable[SinePosition((double)s / scale * 2048.0)];
        }
        for (int32_t s = k.highest + 1; s <= highest; s++) {
            SumSineTable[s + SumSineOffset] = SineTable[SinePosition((double)s / scale * 2048.0)];
        }
        k.lowest = lowest < k.lowest ? lowest : k.lowest;
        k.highest = highest > k.highest ? highest : k.highest;
    }
    return SumSineTable + SumSineOffset;
}

// |trunc(v)| for a product whose magnitude is known to stay below 2^31:
// the conversion itself, without the range check.
__attribute__((target("avx2"))) inline __m128i SmallMagnitudeAvx2(__m256d v)
{
    return _mm_abs_epi32(_mm256_cvttpd_epi32(v));
}

// 1 when every ripple factor, two sine entries times k, stays below 1 in
// magnitude: then a coordinate below 2^15 times a factor stays below 2^15,
// and the kinds 0, 1 and 2 need no range check on their products. (It holds
// for the sine table as it is; the check keeps the shortcut honest.)
int sineFactorsSmall = 0;

// The factors of columns first + i ... first + i + 3 from the per-distance
// factors of the row.
__attribute__((target("avx2"))) inline __m256d DistanceFactorsAvx2(const double* factors, int32_t at)
{
    if (at >= 0) {
        return _mm256_loadu_pd(factors + at);
    }
    if (at + 3 <= 0) {
        return _mm256_permute4x64_pd(_mm256_loadu_pd(factors - at - 3), _MM_SHUFFLE(0, 1, 2, 3));
    }
    return _mm256_setr_pd(factors[-at], factors[at + 1 < 0 ? -(at + 1) : at + 1],
                          factors[at + 2 < 0 ? -(at + 2) : at + 2], factors[at + 3]);
}

// The same for the new rows, 32-bit entries.
__attribute__((target("avx2"))) inline __m128i DistanceRowsAvx2(const int32_t* rows, int32_t at)
{
    if (at >= 0) {
        return _mm_loadu_si128((const __m128i*)(const void*)(rows + at));
    }
    if (at + 3 <= 0) {
        return _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)(const void*)(rows - at - 3)), _MM_SHUFFLE(0, 1, 2, 3));
    }
    return _mm_setr_epi32(rows[-at], rows[at + 1 < 0 ? -(at + 1) : at + 1], rows[at + 2 < 0 ? -(at + 2) : at + 2],
                          rows[at + 3]);
}

template <int Kind>
__attribute__((target("avx2"))) inline void WarpStripKindAvx2(const WarpValues& w, int32_t y, int32_t first,
                                                              int32_t count, int32_t* __restrict xs,
                                                              int32_t* __restrict ys)
{
    const __m256d wy = _mm256_set1_pd((double)y);
    const int small = sineFactorsSmall;
    int32_t i = 0;
    if constexpr (Kind == 0 || Kind == 3) {
        const double* factors = RowFactorsAvx2(w, Kind, y);
        const __m256d widthReciprocal = _mm256_set1_pd(1.0 / (double)w.width);
        const __m128i width = _mm_set1_epi32(w.width);
        for (; i + 4 <= count; i += 4) {
            const __m256d wx = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(first + i), _mm_setr_epi32(0, 1, 2, 3)));
            const __m256d factor = DistanceFactorsAvx2(factors, first + i - w.centreX);
            const __m128i ny = DistanceRowsAvx2(DistanceRows, first + i - w.centreX);
            __m128i nx;
            if constexpr (Kind == 3) {
                nx = RemainderByReciprocalAvx2(MagnitudeAvx2(_mm256_mul_pd(wx, factor)), widthReciprocal, width);
            } else if (small) {
                nx = SmallMagnitudeAvx2(_mm256_mul_pd(wx, factor));
            } else {
                nx = MagnitudeAvx2(_mm256_mul_pd(wx, factor));
            }
            _mm_storeu_si128((__m128i*)(void*)(xs + i), nx);
            _mm_storeu_si128((__m128i*)(void*)(ys + i), ny);
        }
    } else {
        // Two passes: the factors from the sine entries of the sums, then the
        // coordinates four at a time.
        enum { Strip = 512 };
        if (count > Strip) {
            for (int32_t at = 0; at < count; at += Strip) {
                WarpStripKindAvx2<Kind>(w, y, first + at, count - at < Strip ? count - at : Strip, xs + at, ys + at);
            }
            return;
        }
        double factors[Strip];
        const int16_t* columns = w.columns + first;
        int32_t lowest = 0, highest = 0;
        for (int32_t j = 0; j < count; j++) {
            lowest = columns[j] < lowest ? columns[j] : lowest;
            highest = columns[j] > highest ? columns[j] : highest;
        }
        const int32_t rowSum = w.rows[y];
        const int32_t added = Kind == 1 ? rowSum : 0;
        const int16_t* sines = SumSines(w.scale, lowest + added, highest + added);
        const double rowFactor = Kind == 2 ? SineFactorWide((double)rowSum / w.scale * 2048.0) : 0.0;
        for (int32_t j = 0; j < count; j++) {
            const double own = (double)sines[columns[j] + added] * (double)SineScale;
            factors[j] = Kind == 2 ? rowFactor + own : own;
        }
        const int32_t vectors = count & ~3;
        for (; i < vectors; i += 4) {
            const __m256d wx = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(first + i), _mm_setr_epi32(0, 1, 2, 3)));
            const __m256d factor = _mm256_loadu_pd(factors + i);
            __m128i nx, ny;
            if (small) {
                ny = SmallMagnitudeAvx2(_mm256_mul_pd(wy, factor));
                nx = SmallMagnitudeAvx2(_mm256_mul_pd(wx, factor));
            } else {
                ny = MagnitudeAvx2(_mm256_mul_pd(wy, factor));
                nx = MagnitudeAvx2(_mm256_mul_pd(wx, factor));
            }
            _mm_storeu_si128((__m128i*)(void*)(xs + i), nx);
            _mm_storeu_si128((__m128i*)(void*)(ys + i), ny);
        }
    }
    for (; i < count; i++) {
        WarpPixel<Kind>(w, first + i, y, &xs[i], &ys[i]);
    }
}

__attribute__((target("avx2"))) void WarpStripAvx2(const WarpValues& w, int32_t kind, int32_t y, int32_t first,
                                                   int32_t count, int32_t* xs, int32_t* ys)
{
    switch (kind) {
    case 0: WarpStripKindAvx2<0>(w, y, first, count, xs, ys); break;
    case 1: WarpStripKindAvx2<1>(w, y, first, count, xs, ys); break;
    case 2: WarpStripKindAvx2<2>(w, y, first, count, xs, ys); break;
    default: WarpStripKindAvx2<3>(w, y, first, count, xs, ys); break;
    }
}

void WarpStrip(const WarpValues& w, int32_t kind, int32_t y, int32_t first, int32_t count, int32_t* xs, int32_t* ys)
{
    static const int avx2 = __builtin_cpu_supports("avx2");
    // (the factor arrays of the AVX2 way hold a row of up to 32768 columns)
    if (avx2 && RenderAllowAvx2 && w.width > 0 && w.height > 0 && w.width <= WarpMaxColumns && first >= 0 && count >= 0 &&
        first + count <= w.width) {
        WarpStripAvx2(w, kind, y, first, count, xs, ys);
        return;
    }
    switch (kind) {
    case 0:
        StripLoop<0>(w, y, first, count, w.columns, xs, ys);
        break;
    case 1:
        StripLoop<1>(w, y, first, count, w.columns, xs, ys);
        break;
    case 2:
        StripLoop<2>(w, y, first, count, w.columns, xs, ys);
        break;
    default:
        StripLoop<3>(w, y, first, count, w.columns, xs, ys);
        break;
    }
}

} // namespace

void WarpCoordinates(int32_t* x, int32_t* y, int16_t kind)
{
    const WarpValues w = CurrentWarp();
    switch (kind) {
    case 0:
        WarpPixel<0>(w, *x, *y, x, y);
        break;
    case 1:
        WarpPixel<1>(w, *x, *y, x, y);
        break;
    case 2:
        WarpPixel<2>(w, *x, *y, x, y);
        break;
    default:
        WarpPixel<3>(w, *x, *y, x, y);
        break;
    }
}

void WarpRow(int32_t y, int32_t first, int32_t count, int32_t* xs, int32_t* ys)
{
    const WarpValues w = CurrentWarp();
    if (!sineWideReady) {
        for (int i = 0; i < WaveTableLength; i++) {
            SineWide[i] = SineTable[i];
        }
        int32_t largest = 0;
        for (int i = 0; i < WaveTableLength; i++) {
            largest = abs(SineTable[i]) > largest ? abs(SineTable[i]) : largest;
        }
        sineFactorsSmall = largest <= 16383; // two factors: below 2 x 16383 x k < 1
        sineWideReady = 1;
    }
    int32_t kind = RenderState.warpKind;
    kind = kind >= 0 && kind <= 2 ? kind : 3;
    WarpStrip(w, kind, y, first, count, xs, ys);
}
