// Coordinate warps: a pixel's column and row bent by one of four rules
// before the image kind reads the wave sums there.
#include <cstdlib>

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

// |trunc(v)| on the full 32-bit value.
inline int32_t TruncatedMagnitude(double v)
{
    int64_t n = Truncate(v);
    return (int32_t)(n < 0 ? -n : n);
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
    return (int32_t)(n < 0 ? 0u - (uint32_t)n : (uint32_t)n);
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

__attribute__((target_clones("avx2", "default"))) void WarpStrip(const WarpValues& w, int32_t kind, int32_t y,
                                                                 int32_t first, int32_t count, int32_t* xs,
                                                                 int32_t* ys)
{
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
        sineWideReady = 1;
    }
    int32_t kind = RenderState.warpKind;
    kind = kind >= 0 && kind <= 2 ? kind : 3;
    WarpStrip(w, kind, y, first, count, xs, ys);
}
