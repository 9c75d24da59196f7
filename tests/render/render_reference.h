// A plain, slow model of the renderer's per-pixel rules, written from the
// rules themselves (one pixel at a time, right to left, its own copies of
// the toggling flag and the shift), so that the program's row loops can be
// checked against something that does not share their code.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "palette/palette.h"
#include "render/render.h"

// Predicts the palette entries of an image, row by row, from a snapshot of the renderer's state.
// FromState copies the tables and parameters, so a later set-up cannot change a model already
// taken. Row then sends each pixel through Warp if warping is on, evaluates the formula of the
// image kind and folds the result into 235 entries. Some kinds write alternate or shift, which
// carry over to the next pixel and the next row, so callers must ask for rows in the order in
// which they are drawn.
struct RenderModel {
    int maxX = 0, maxY = 0;
    std::vector<int> rows, columns; // the sum tables
    std::vector<int> wave;          // 2048 wave-table entries
    float columnDivisors[RenderMaxWaves] = {};
    float rowDivisors[RenderMaxWaves] = {};
    int waveCount = 1, kind = 0, bandWidth = 1, xorDivisor = 1, shift = 6, alternate = 0;
    int warpEnabled = 0, warpKind = 0;
    float warpScale = 1, columnScale = 1, rowScale = 1;

    // Needs the sum tables and a WaveTable of 2048 entries in place; the model does not touch them
    // again afterwards.
    static RenderModel FromState() {
        const RenderStateRecord& rs = RenderState;
        RenderModel m;
        m.maxX = rs.maxX;
        m.maxY = rs.maxY;
        for (int i = 0; i <= rs.maxY; i++) m.rows.push_back(rs.rowSums[i]);
        for (int i = 0; i <= rs.maxX; i++) m.columns.push_back(rs.columnSums[i]);
        for (int i = 0; i < 2048; i++) m.wave.push_back(WaveTable[i]);
        for (int i = 0; i < RenderMaxWaves; i++) {
            m.columnDivisors[i] = rs.columnDivisors[i];
            m.rowDivisors[i] = rs.rowDivisors[i];
        }
        m.waveCount = rs.waveCount;
        m.kind = rs.imageKind;
        m.bandWidth = rs.bandWidth;
        m.xorDivisor = rs.xorDivisor;
        m.shift = rs.shift;
        m.alternate = rs.alternate;
        m.warpEnabled = rs.warpEnabled;
        m.warpKind = rs.warpKind;
        m.warpScale = rs.warpScale;
        m.columnScale = rs.columnScale;
        m.rowScale = rs.rowScale;
        return m;
    }

    static int Abs(int v) { return v < 0 ? -v : v; }
    // Wraps to a signed 16-bit value: 40000 becomes -25536.
    static int Short(int v) { return (int16_t)(uint16_t)(unsigned)v; }
    // W(t): the entry at t truncated toward zero, modulo 2048.
    int W(double t) const { return wave[(long long)std::trunc(t) % 2048]; }
    int S(int a, int b) const { return Short(rows[b] + columns[a]); }

    // ---- warps ----
    static int Position(double t) {
        long long l = (long long)std::trunc(t);
        // Only the low 16 bits count, read as signed: 40000 becomes -25536, whose remainder is
        // -960, so the position is 960 and not 40000 % 2048 = 1088.
        int16_t low = (int16_t)(uint16_t)(l & 0xFFFF);
        int r = low % 2048;
        return r < 0 ? -r : r;
    }
    void Warp(int& x, int& y) const {
        const double k = 3.051944077014923e-05f;
        const double s = warpScale;
        int cx = maxX >> 1, cy = maxY >> 1;
        long long dx = x - cx, dy = y - cy;
        double r2 = (double)(dx * dx + dy * dy);
        double f;
        switch (warpKind) {
        case 0: f = SineTable[Position(r2 / s * 2048.0)] * k; break;
        // This sum is not wrapped to 16 bits, unlike the one S gives.
        case 1: f = SineTable[Position((double)(rows[y] + columns[x]) / s * 2048.0)] * k; break;
        case 2:
            f = SineTable[Position(rows[y] / s * 2048.0)] * k + SineTable[Position(columns[x] / s * 2048.0)] * k;
            break;
        default: {
            double q = r2 / s;
            // The zoom leaves the screen, so the remainder tiles it: with maxX 39, x = 30 and q =
            // 2.5, 75 becomes column 35.
            int ny = (int)std::llabs((long long)std::trunc(y * q)) % (maxY + 1);
            int nx = (int)std::llabs((long long)std::trunc(x * q)) % (maxX + 1);
            x = nx;
            y = ny;
            return;
        }
        }
        // Both results are computed before x and y are overwritten.
        int ny = (int)std::llabs((long long)std::trunc(y * f));
        int nx = (int)std::llabs((long long)std::trunc(x * f));
        x = nx;
        y = ny;
    }

    // ---- kinds ----
    int Mirror(int q, int keep, int wx, int wy, bool magnitudes) const {
        // 1 mirrors both axes, 2 only the row and 3 only the column; other values, 0 included,
        // return keep.
        int mx = maxX - wx, my = maxY - wy, v;
        if (q == 1)
            v = S(mx, my);
        else if (q == 2)
            v = S(wx, my);
        else if (q == 3)
            v = S(mx, wy);
        else
            return keep;
        // keep was returned as it came, so callers that ask for magnitudes pass one already.
        return magnitudes ? Abs(v) : v;
    }
    int ColTerm(int wx) const { return (int)std::trunc((double)wx * (double)columnScale) % 235; }
    int RowTerm(int y) const { return (int)std::trunc((double)y * (double)rowScale) % 235; }

    // One row; also returns the row's wave values of kinds 6, 7, 8.
    std::vector<int> Row(int y, std::vector<int>* rowWavesOut = nullptr) {
        std::vector<int> out(maxX + 1, -1);
        std::vector<int> rowWaves(waveCount);
        // Taken at the unwarped row, once for the whole row; P combines these values with warped
        // columns.
        for (int i = 0; i < waveCount; i++) rowWaves[i] = W(y / (double)rowDivisors[i]);
        if (rowWavesOut) *rowWavesOut = rowWaves;
        int rt = RowTerm(y);
        for (int x = maxX; x >= 0; x--) {
            int wx = x, wy = y;
            if (warpEnabled) Warp(wx, wy);
            int mx = maxX - wx, my = maxY - wy;
            // Magnitudes are taken before averaging, so opposite waves do not cancel: pair sums of
            // 100 and -60 give 80, not 20.
            auto P = [&]() {
                long total = 0;
                for (int i = 0; i < waveCount; i++)
                    total += Abs(Short(W(wx / (double)columnDivisors[i]) + rowWaves[i]));
                return (int)(total / waveCount);
            };
            int a = alternate;
            int v = 0, f;
            switch (kind) {
            case 0: v = S(wx, wy) >> shift; break;
            case 1:
                f = S(wx, wy);
                v = Mirror(f / bandWidth % 4, f, wx, wy, false) >> shift;
                break;
            // For a sum of 3000, shift 6, terms 200 and 100 and divisor 4 this is 46 % 20 + 172 /
            // 4 = 6 + 43 = 49.
            case 2: v = ((S(wx, wy) >> shift) % 20) + ((ColTerm(wx) ^ rt) / xorDivisor); break;
            case 3: v = Abs(S(wx, wy)) >> shift; break;
            case 4:
                f = Abs(S(wx, wy));
                v = Mirror(f / bandWidth % 4, f, wx, wy, true) >> shift;
                break;
            case 5: v = ((Abs(S(wx, wy)) >> shift) % 20) + ((ColTerm(wx) ^ rt) / xorDivisor); break;
            case 6: v = P() >> shift; break;
            case 7:
                f = P();
                v = Mirror(f / bandWidth % 4, f, wx, wy, true) >> shift;
                break;
            case 8: {
                f = P();
                // Band 2 reads doubled coordinates with a remainder by maxX and maxY, not by the
                // width and height: with maxX 36, column 20 reads entry 4. Both limits must
                // therefore be above 0.
                int q = f / bandWidth % 3;
                if (q == 1)
                    f = Abs(S(mx, my));
                else if (q == 2)
                    f = Abs(Short(rows[(2 * wy) % maxY] + columns[(2 * wx) % maxX]));
                v = f >> shift;
                break;
            }
            case 9:
                f = S(wx, wy);
                // The choice uses the unwarped pixel, so the four variants follow screen diagonals
                // even in a warped image.
                v = Mirror((x + y) % 4, f, wx, wy, false) >> shift;
                break;
            case 10:
                v = (a ? Abs(S(wx, wy)) : Abs(S(mx, my))) >> shift;
                alternate = 1 - a;
                break;
            case 11: v = (Abs(S(wx, wy)) >> shift) & (Abs(S(mx, my)) >> shift); break;
            case 12: v = (Abs(S(wx, wy)) >> shift) + ((Abs(S(mx, my)) >> shift) & 15); break;
            case 13: v = (Abs(S(wx, wy)) + Abs(S(mx, my))) >> (shift + 1); break;
            case 14: {
                // The sum itself moves the pixel it reads: with shift 6, 10000 >> 12 = 2 gives an
                // offset of 200 in both directions. The offset must not be negative, or the
                // remainders could index before the tables.
                int m = S(wx, wy) >> (shift + 6);
                int k = Short(m * 100);
                v = Abs(Short(rows[(k + wy) % maxY] + columns[(k + wx) % maxX])) >> shift;
                break;
            }
            case 15:
                f = a ? Abs(S(wx, wy)) : Abs(S(mx, my));
                alternate = 1 - a;
                v = Mirror(f / bandWidth % 4, f, wx, wy, true) >> shift;
                break;
            case 16:
                v = (a ? Abs(Short(W(wy / (double)rowDivisors[0]) + W(wx / (double)columnDivisors[0])))
                       : Abs(Short(W(wy / (double)rowDivisors[1]) + W(wx / (double)columnDivisors[1])))) >>
                    (shift + 1);
                alternate = 1 - a;
                break;
            case 17:
                v = a ? S(wx, wy) >> shift : ColTerm(wx) ^ rt;
                alternate = 1 - a;
                break;
            case 18:
                if (a) {
                    f = Abs(S(wx, wy));
                    // Written to the member, so it outlasts the pixel. A magnitude of 6400 gives
                    // 50 with shift 7 and 200 with shift 5.
                    shift = 7;
                } else {
                    f = Abs(S(mx, my));
                    shift = 5;
                }
                alternate = 1 - a;
                v = f >> shift;
                break;
            case 19:
                if (a)
                    v = (Abs(S(wx, wy)) >> shift) + ((Abs(S(mx, my)) >> shift) & 7) + ((Abs(S(wx, my)) >> shift) & 7);
                else
                    v = (Abs(S(mx, my)) >> shift) + ((Abs(S(mx, wy)) >> shift) & 7) + ((Abs(S(wx, wy)) >> shift) & 7);
                alternate = 1 - a;
                break;
            case 20:
                // Unlike kind 16, the second wave pair is read at the unwarped pixel, so only
                // every other pixel follows the warp.
                v = (a ? Abs(Short(W(wy / (double)rowDivisors[0]) + W(wx / (double)columnDivisors[0])))
                       : Abs(Short(W(x / (double)columnDivisors[1]) + W(y / (double)rowDivisors[1])))) >>
                    (shift + 1);
                alternate = 1 - a;
                break;
            }
            // Folds into the palette's range: 32766 >> 6 = 511 becomes entry 41.
            out[x] = v % 235;
        }
        return out;
    }
};
