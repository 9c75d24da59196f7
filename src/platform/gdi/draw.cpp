// Drawing into the display: rectangle fills, block transfers with a
// pattern, and device-independent bitmaps at full size or stretched.
// Everything is clipped to the device context's region; every call marks
// the rows it changed.
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include "platform/gdi/gdi_internal.h"

// Screen rectangle of a rectangle given in the dc's coordinates. Worked in
// 32 bits and limited to the 16-bit range, so that a rectangle reaching past
// the edges is clipped and never wraps around.
static RECT ToScreen(const GdiRegion* region, long left, long top, long right, long bottom) {
    long x = region->originX, y = region->originY;
    auto limit = [](long v) -> INT { return (INT)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    RECT r = {limit(left + x), limit(top + y), limit(right + x), limit(bottom + y)};
    return r;
}

static void FillScreenRect(const RECT* r, uint32_t value) {
    Display* d = DisplayGet();
    INT width = r->right - r->left;
    for (INT y = r->top; y < r->bottom; y++) {
        size_t at = (size_t)y * d->width + r->left;
        if (d->mode == 24) {
            uint32_t* p = d->rgb + at;
            for (INT i = 0; i < width; i++) p[i] = value;
        } else {
            memset(d->indices + at, (int)(value & 0xFF), (size_t)width);
        }
    }
    DisplayMarkRows(r->top, r->bottom);
}

static void FillRegion(const GdiRegion* region, RECT target, uint32_t value) {
    for (int i = 0; i < region->count; i++) {
        RECT r = target;
        if (GdiIntersect(&r, &region->rects[i])) FillScreenRect(&r, value);
    }
}

void GdiFillDeviceRect(const GdiRegion* region, RECT rect, uint32_t value) {
    FillRegion(region, ToScreen(region, rect.left, rect.top, rect.right, rect.bottom), value);
}

INT FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    GdiRegion region;
    GdiObject* b = GdiObjectGet(brush, GDI_BRUSH);
    if (!rect || !b || !GdiDCRegion(dc, &region)) return 0;
    if (b->brush.null) return 1;
    uint32_t value = GdiResolveColour(GdiDCGet(dc), b->brush.colour);
    GdiFillDeviceRect(&region, *rect, value);
    return 1;
}

static uint32_t BlacknessValue() { return 0; }

static uint32_t WhitenessValue() {
    Display* d = DisplayGet();
    return d->mode == 24 ? 0xFFFFFFu : d->mode == 4 ? 15u : 255u;
}

BOOL PatBlt(HDC dc, INT x, INT y, INT width, INT height, DWORD rop) {
    GdiRegion region;
    if (!GdiDCRegion(dc, &region)) return FALSE;
    long left = x, top = y, right = (long)x + width, bottom = (long)y + height;
    if (right < left) {
        long t = left;
        left = right;
        right = t;
    }
    if (bottom < top) {
        long t = top;
        top = bottom;
        bottom = t;
    }
    uint32_t value;
    switch (rop) {
    case BLACKNESS: value = BlacknessValue(); break;
    case WHITENESS: value = WhitenessValue(); break;
    case PATCOPY: {
        GdiDC* d = GdiDCGet(dc);
        GdiObject* b = GdiObjectGetSelected(d->brush, GDI_BRUSH);
        if (!b) return FALSE;
        if (b->brush.null) return TRUE;
        value = GdiResolveColour(d, b->brush.colour);
        break;
    }
    default: return FALSE; // no other raster operation is offered
    }
    FillRegion(&region, ToScreen(&region, left, top, right, bottom), value);
    return TRUE;
}

// ---- device-independent bitmaps -------------------------------------------

struct DibSource {
    const BYTE* bits;
    long width;        // pixels per row
    long rows;         // number of rows
    int bottomUp;      // rows stored bottom row first
    size_t stride;     // bytes per row, a multiple of four
    uint32_t lut[256]; // device value of each pixel value
    BYTE lut8[256];    // the same as bytes, for the palette modes
    // In the palette modes the table is often a plain shift: values below
    // shiftLimit show value + shift, the rest lut8[0] (a logical palette
    // realised in one run of system entries, with its indices in order).
    int shifted;
    int shiftLimit;
    BYTE shift;
};

// Check the header and translate its colour table for this dc. 0 when the
// bitmap is not one this device draws (8 bits per pixel, uncompressed).
static int PrepareDib(GdiDC* dc, const void* bits, const BITMAPINFO* info, UINT colourUse, DibSource* s) {
    if (!bits || !info) return 0;
    const BITMAPINFOHEADER* h = &info->bmiHeader;
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0) return 0;
    if (h->biBitCount != 8 || h->biCompression != BI_RGB) return 0;
    if (colourUse != DIB_PAL_COLORS && colourUse != DIB_RGB_COLORS) return 0;
    s->bits = (const BYTE*)bits;
    s->width = h->biWidth;
    s->rows = h->biHeight > 0 ? (long)h->biHeight : -(long)h->biHeight;
    s->bottomUp = h->biHeight > 0;
    s->stride = (((size_t)s->width * 8 + 31) / 32) * 4;
    int colours = (h->biClrUsed == 0 || h->biClrUsed > 256) ? 256 : (int)h->biClrUsed;
    const BYTE* table = (const BYTE*)info + h->biSize;
    Display* display = DisplayGet();
    if (colourUse == DIB_PAL_COLORS) {
        // 16-bit indices into the dc's logical palette.
        HPALETTE handle = GdiObjectGetSelected(dc->palette, GDI_PALETTE) ? dc->palette : GdiDefaultPalette();
        GdiObject* p = GdiObjectGetSelected(handle, GDI_PALETTE);
        int direct = p && display->mode == 8 && p->palette.realized;
        for (int n = 0; n < colours; n++) {
            UINT entry = (UINT)(table[2 * n] | (table[2 * n + 1] << 8));
            if (direct) {
                if (entry >= p->palette.count) entry = 0;
                INT system = p->palette.systemIndex[entry];
                s->lut[n] = system >= 0 ? (uint32_t)system : GdiLogicalToDevice(dc, entry);
            } else {
                s->lut[n] = GdiLogicalToDevice(dc, entry);
            }
        }
    } else {
        // RGBQUAD entries: blue, green, red, reserved.
        for (int n = 0; n < colours; n++) {
            const BYTE* q = table + 4 * n;
            s->lut[n] = GdiNearestForBitmap(dc, GdiXRGB(q[2], q[1], q[0]));
        }
    }
    // Pixel values past the colour table draw as its first entry.
    for (int n = colours; n < 256; n++) s->lut[n] = s->lut[0];
    for (int n = 0; n < 256; n++) s->lut8[n] = (BYTE)s->lut[n];
    s->shift = (BYTE)(s->lut8[0]);
    s->shiftLimit = colours;
    s->shifted = s->lut[0] < 256;
    for (int n = 0; n < colours && s->shifted; n++) s->shifted = s->lut[n] == (uint32_t)(BYTE)(n + s->shift);
    return 1;
}

// Device bytes of n pixel values: sixteen at a time when the table is a
// shift, otherwise eight at a time through the table.
static void TranslateBytes(BYTE* out, const BYTE* src, INT n, const DibSource* s) {
    const BYTE* lut8 = s->lut8;
    INT x = 0;
    if (s->shifted) {
        const __m128i shift = _mm_set1_epi8((char)s->shift);
        const __m128i last = _mm_set1_epi8((char)(BYTE)(s->shiftLimit - 1));
        for (; x + 16 <= n; x += 16) {
            __m128i v = _mm_loadu_si128((const __m128i*)(src + x));
            __m128i inside = _mm_cmpeq_epi8(_mm_min_epu8(v, last), v); // v <= shiftLimit - 1
            // values past the table show its first entry, which is the shift itself
            __m128i shown =
                _mm_or_si128(_mm_and_si128(inside, _mm_add_epi8(v, shift)), _mm_andnot_si128(inside, shift));
            _mm_storeu_si128((__m128i*)(out + x), shown);
        }
    }
    for (; x + 8 <= n; x += 8) {
        uint64_t in;
        memcpy(&in, src + x, 8);
        uint64_t w = 0;
        for (int k = 0; k < 8; k++) w |= (uint64_t)lut8[(in >> (8 * k)) & 0xFF] << (8 * k);
        memcpy(out + x, &w, 8);
    }
    for (; x < n; x++) out[x] = lut8[src[x]];
}

static BYTE* g_rowBytes = 0;
static uint32_t* g_rowWords = 0;
static INT g_rowCapacity = 0;

static int RowScratch(INT width) {
    if (width <= g_rowCapacity) return 1;
    BYTE* b = (BYTE*)realloc(g_rowBytes, (size_t)width);
    if (!b) return 0;
    g_rowBytes = b;
    uint32_t* w = (uint32_t*)realloc(g_rowWords, (size_t)width * 4);
    if (!w) return 0;
    g_rowWords = w;
    g_rowCapacity = width;
    return 1;
}

// Copy screen columns [x0, x1) of row y from a row built for columns
// starting at `base`.
static void PutRow(INT y, INT x0, INT x1, INT base) {
    Display* d = DisplayGet();
    size_t at = (size_t)y * d->width + x0;
    if (d->mode == 24)
        memcpy(d->rgb + at, g_rowWords + (x0 - base), (size_t)(x1 - x0) * 4);
    else
        memcpy(d->indices + at, g_rowBytes + (x0 - base), (size_t)(x1 - x0));
}

INT SetDIBitsToDevice(HDC dc, INT xDest, INT yDest, INT width, INT height, INT xSrc, INT ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colourUse) {
    GdiRegion region;
    GdiDC* d = GdiDCGet(dc);
    if (!d || !GdiDCRegion(dc, &region)) return 0;
    static DibSource s;
    if (!PrepareDib(d, bits, info, colourUse, &s)) return 0;
    if (width <= 0 || height <= 0 || scanLines == 0) return 0;
    Display* display = DisplayGet();

    // Screen columns whose source column lies inside the bitmap.
    long sx0 = xSrc < 0 ? -(long)xSrc : 0;
    long sx1 = (long)s.width - xSrc;
    if (sx1 > width) sx1 = width;
    if (sx0 >= sx1) return (INT)scanLines;
    RECT span = ToScreen(&region, (long)xDest + sx0, yDest, (long)xDest + sx1, (long)yDest + height);
    RECT screen = {0, 0, display->width, display->height};
    if (!GdiIntersect(&span, &screen)) return (INT)scanLines;
    if (!RowScratch(span.right - span.left)) return 0;
    long screenToSource = (long)xSrc - ((long)region.originX + xDest); // source column = screen x + this

    long lastRow = -1;
    for (INT y = span.top; y < span.bottom; y++) {
        long k = (long)y - region.originY - yDest; // row of the destination rectangle
        // Bitmap rows count from the bottom in a bottom-up bitmap, and the
        // source rectangle's origin is its lower left corner there.
        long dibRow = s.bottomUp ? (long)ySrc + height - 1 - k : (long)ySrc + k;
        long bufferRow = dibRow - (long)startScan;
        if (dibRow < 0 || dibRow >= s.rows || bufferRow < 0 || bufferRow >= (long)scanLines) continue;
        const BYTE* src = s.bits + (size_t)bufferRow * s.stride + (span.left + screenToSource);
        int drawnRow = 0;
        for (int i = 0; i < region.count; i++) {
            RECT r = span;
            r.top = y;
            r.bottom = y + 1;
            if (!GdiIntersect(&r, &region.rects[i])) continue;
            INT n = span.right - span.left;
            if (display->mode != 24 && region.count == 1 && r.left == span.left && r.right == span.right) {
                // nothing cuts the row: translate straight into the framebuffer
                TranslateBytes(display->indices + (size_t)y * display->width + span.left, src, n, &s);
                drawnRow = 1;
                continue;
            }
            if (bufferRow != lastRow) {
                if (display->mode == 24)
                    for (INT x = 0; x < n; x++) g_rowWords[x] = s.lut[src[x]];
                else
                    TranslateBytes(g_rowBytes, src, n, &s);
                lastRow = bufferRow;
            }
            PutRow(y, r.left, r.right, span.left);
            drawnRow = 1;
        }
        if (drawnRow) DisplayMarkRows(y, y + 1);
    }
    return (INT)scanLines;
}

// Fill bytes [from, to) of a row with one value, eight at a time.
static void FillBytes(BYTE* row, long from, long to, BYTE value) {
    uint64_t eight = 0x0101010101010101ULL * value;
    long k = from;
    for (; k + 8 <= to; k += 8) memcpy(row + k, &eight, 8);
    for (; k < to; k++) row[k] = value;
}

// Smallest i >= 0 with floor(i * num / den) >= m (num, den > 0).
static long long FirstColumnReaching(long long m, long long num, long long den) {
    if (m <= 0) return 0;
    return (m * den + num - 1) / num;
}

INT StretchDIBits(HDC dc, INT xDest, INT yDest, INT destWidth, INT destHeight, INT xSrc, INT ySrc, INT srcWidth,
                  INT srcHeight, const void* bits, const BITMAPINFO* info, UINT colourUse, DWORD rop) {
    GdiRegion region;
    GdiDC* d = GdiDCGet(dc);
    if (!d || !GdiDCRegion(dc, &region)) return 0;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0; // no mirroring
    if (rop == BLACKNESS || rop == WHITENESS) {
        FillRegion(&region, ToScreen(&region, xDest, yDest, (long)xDest + destWidth, (long)yDest + destHeight),
                   rop == BLACKNESS ? BlacknessValue() : WhitenessValue());
        return srcHeight;
    }
    if (rop != SRCCOPY) return 0;
    static DibSource s;
    if (!PrepareDib(d, bits, info, colourUse, &s)) return 0;
    Display* display = DisplayGet();

    // Nearest neighbour: column i of the destination rectangle shows source
    // column xSrc + floor(i * srcWidth / destWidth), and likewise for rows.
    // The mapping only grows, so the columns whose source lies inside the
    // bitmap form one range [iLow, iHigh); the others are left as they are.
    long long iLow = FirstColumnReaching(-(long long)xSrc, srcWidth, destWidth);
    long long iHigh = FirstColumnReaching((long long)s.width - xSrc, srcWidth, destWidth);
    if (iHigh > destWidth) iHigh = destWidth;
    if (iLow >= iHigh) return srcHeight;
    RECT span = ToScreen(&region, (long)xDest + iLow, yDest, (long)xDest + iHigh, (long)yDest + destHeight);
    RECT screen = {0, 0, display->width, display->height};
    if (!GdiIntersect(&span, &screen)) return srcHeight;
    if (!RowScratch(span.right - span.left)) return 0;
    const long first = (long)span.left - region.originX - xDest; // rectangle column of span.left
    const long n = span.right - span.left;

    long lastRow = -1;
    for (INT y = span.top; y < span.bottom; y++) {
        long k = (long)y - region.originY - yDest;
        long sourceRow = (long)((long long)k * srcHeight / destHeight);
        long dibRow = s.bottomUp ? (long)ySrc + srcHeight - 1 - sourceRow : (long)ySrc + sourceRow;
        if (dibRow < 0 || dibRow >= s.rows) continue;
        if (dibRow != lastRow) {
            // Build the row once for every destination row it covers.
            const BYTE* src = s.bits + (size_t)dibRow * s.stride; // src[xSrc + m]: column m of the source rectangle
            long m = (long)((long long)first * srcWidth / destWidth);
            if (srcWidth <= destWidth && display->mode != 24) {
                // Stretching: one run of equal pixels per source column. The
                // run of column m ends where column m + 1 begins, at
                // ceil((m + 1) * destWidth / srcWidth), kept as a whole and a
                // remainder so that no division is needed per run.
                long long numerator = (long long)(m + 1) * destWidth;
                long end = (long)((numerator + srcWidth - 1) / srcWidth);
                long part = (long)((numerator + srcWidth - 1) % srcWidth);
                const long whole = destWidth / srcWidth, extra = destWidth % srcWidth;
                long at = first;
                while (at < first + n) {
                    long stop = end < first + n ? end : first + n;
                    FillBytes(g_rowBytes, at - first, stop - first, (BYTE)s.lut[src[xSrc + m]]);
                    at = stop;
                    m++;
                    end += whole;
                    part += extra;
                    if (part >= srcWidth) {
                        part -= srcWidth;
                        end++;
                    }
                }
            } else {
                long rem = (long)((long long)first * srcWidth % destWidth);
                const long whole = srcWidth / destWidth, extra = srcWidth % destWidth;
                for (long x = 0; x < n; x++) {
                    uint32_t value = s.lut[src[xSrc + m]];
                    if (display->mode == 24)
                        g_rowWords[x] = value;
                    else
                        g_rowBytes[x] = (BYTE)value;
                    m += whole;
                    rem += extra;
                    if (rem >= destWidth) {
                        rem -= destWidth;
                        m++;
                    }
                }
            }
            lastRow = dibRow;
        }
        int drawnRow = 0;
        for (int i = 0; i < region.count; i++) {
            RECT r = span;
            r.top = y;
            r.bottom = y + 1;
            if (!GdiIntersect(&r, &region.rects[i])) continue;
            PutRow(y, r.left, r.right, span.left);
            drawnRow = 1;
        }
        if (drawnRow) DisplayMarkRows(y, y + 1);
    }
    return srcHeight;
}
