// Coordinate warps: a pixel's column and row bent by one of four rules
// before the image kind reads the wave sums there.
#include <cstdlib>

#include "palette/palette.h"
#include "render/render.h"

// Nearest single-precision value to 1/32766.
static const float SineScale = 3.051944077014923e-05f;

// The sine position of t: t truncated to 32 bits, its low 16 bits read as a
// signed number, the remainder by 2048 with the dividend's sign, and the
// magnitude of that.
static int32_t SinePosition(double t)
{
    int16_t low = (int16_t)(uint16_t)(RenderTruncate(t) & 0xFFFF);
    int32_t rest = low % 2048;
    return rest < 0 ? -rest : rest;
}

static double SineFactor(double t)
{
    return (double)SineTable[SinePosition(t)] * (double)SineScale;
}

// |trunc(v)| on the full 32-bit value.
static int32_t TruncatedMagnitude(double v)
{
    int64_t n = RenderTruncate(v);
    return (int32_t)(n < 0 ? -n : n);
}

void WarpCoordinates(int32_t* x, int32_t* y, int16_t kind)
{
    const double scale = (double)RenderState.warpScale;
    const double wx = (double)*x;
    const double wy = (double)*y;
    double factor;
    switch (kind) {
    case 0:
    case 3: {
        int32_t dx = *x - (RenderState.maxX >> 1);
        int32_t dy = *y - (RenderState.maxY >> 1);
        double radius = (double)(dx * dx + dy * dy);
        if (kind == 0) {
            factor = SineFactor(radius / scale * 2048.0);
            break;
        }
        // The zoom tiles the screen: the buffers were sized from the screen
        // at the start of the run, so the remainders are taken by that size.
        double zoom = radius / scale;
        int32_t width = (int32_t)RenderState.maxX + 1;
        int32_t height = (int32_t)RenderState.maxY + 1;
        int32_t nx = TruncatedMagnitude(wx * zoom);
        int32_t ny = TruncatedMagnitude(wy * zoom);
        *y = height > 0 ? ny % height : 0;
        *x = width > 0 ? nx % width : 0;
        return;
    }
    case 1: {
        int32_t sum = (int32_t)RenderState.rowSums[*y] + (int32_t)RenderState.columnSums[*x];
        factor = SineFactor((double)sum / scale * 2048.0);
        break;
    }
    case 2:
        factor = SineFactor((double)RenderState.rowSums[*y] / scale * 2048.0) +
                 SineFactor((double)RenderState.columnSums[*x] / scale * 2048.0);
        break;
    default:
        WarpCoordinates(x, y, 3);
        return;
    }
    *y = TruncatedMagnitude(wy * factor);
    *x = TruncatedMagnitude(wx * factor);
}
