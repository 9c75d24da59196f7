// Image kinds, the direct way: the rules of the 21 kinds pixel by pixel from
// right to left, exactly as they read. It serves warped rows (whose
// coordinates are bent a strip at a time first), the last pixels of a warped
// AVX2 row, and any row whose loop cannot give the rules' results (see
// FastRowPossible in image_kinds.cpp). `alternate` and kind 18's shift are
// changed pixel by pixel here, as the rules change them.
#include "render/render_internal.h"

namespace {

// a / b truncated toward zero, for b >= 1: the double quotient of two
// 32-bit integers is close enough (error below |a / b| * 2^-53 < 1 / b) that
// its truncation is the integer quotient, and it costs a fraction of an
// integer division.
inline int32_t Quotient(int32_t a, int32_t b) { return (int32_t)((double)a / (double)b); }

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

} // namespace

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
