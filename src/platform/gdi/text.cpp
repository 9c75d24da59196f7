// Text: a device context's text colour, background colour and mode,
// measuring, TextOut and DrawText. Everything is measured and drawn from
// the glyphs of the font's strike (fonts.cpp): each pixel of a glyph is
// either set, in the text colour, or left alone (OPAQUE fills the line's
// cell with the background colour first). Drawing is clipped to the dc's
// region, as every drawing call is, and marks the rows it changed.
#include <climits>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/text.h"

// ---- colours and mode -------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    GdiDC* d = GdiDCGet(dc);
    if (!d) return 0;
    COLORREF previous = d->textColour;
    d->textColour = colour;
    return previous;
}

COLORREF GetTextColor(HDC dc) {
    GdiDC* d = GdiDCGet(dc);
    return d ? d->textColour : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    GdiDC* d = GdiDCGet(dc);
    if (!d) return 0;
    COLORREF previous = d->backgroundColour;
    d->backgroundColour = colour;
    return previous;
}

COLORREF GetBkColor(HDC dc) {
    GdiDC* d = GdiDCGet(dc);
    return d ? d->backgroundColour : 0;
}

INT SetBkMode(HDC dc, INT mode) {
    GdiDC* d = GdiDCGet(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    INT previous = (INT)d->backgroundMode;
    d->backgroundMode = mode;
    return previous;
}

INT GetBkMode(HDC dc) {
    GdiDC* d = GdiDCGet(dc);
    return d ? (INT)d->backgroundMode : 0;
}

// ---- characters -------------------------------------------------------------

// The strike of the dc's font, and the font's record (for its underline
// and strike-out); 0 when the dc or its font's face is not there.
static GdiStrike* StrikeOf(const GdiDC* d, const LOGFONT** logical) {
    if (!d) return 0;
    GdiObject* o = GdiObjectGetSelected(d->font, GDI_FONT);
    GdiStrike* s = o ? GdiFontStrike(d->font) : 0;
    if (s && logical) *logical = &o->font.logical;
    return s;
}

// The next character of text from *at as it is drawn, or -1 at the end.
// With prefix, "&&" is "&", and "&" before another character marks that
// one (*marked), which is underlined; an "&" at the end or before a line
// break is dropped (code 0, which draws nothing and takes no room).
static int NextChar(const char* text, int n, int* at, int prefix, int* marked) {
    *marked = 0;
    if (*at >= n) return -1;
    BYTE c = (BYTE)text[(*at)++];
    if (!prefix || c != '&') return c;
    if (*at >= n || text[*at] == '\n' || text[*at] == '\r') return 0;
    BYTE next = (BYTE)text[(*at)++];
    if (next != '&') *marked = 1;
    return next;
}

static long RunWidth(GdiStrike* s, const char* text, int n, int prefix) {
    long width = 0;
    int at = 0, marked, c;
    while ((c = NextChar(text, n, &at, prefix, &marked)) >= 0) width += GdiStrikeGlyph(s, (BYTE)c)->advance;
    return width;
}

// ---- drawing ----------------------------------------------------------------

// One drawing call's state: where it may draw, with what, and which rows
// its glyphs changed.
struct TextPaint {
    GdiRegion region; // screen rectangles; the origin is the dc's
    uint32_t ink;     // device values of the text and background colours
    uint32_t background;
    int opaque;
    int underline; // the font's own lines, under or through every character
    int strikeOut;
    long touchedTop; // screen rows [touchedTop, touchedBottom) have glyph pixels
    long touchedBottom;
};

static INT Limit(long v) { return (INT)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

static int StartPaint(HDC dc, const GdiDC* d, const LOGFONT* logical, TextPaint* p) {
    if (!GdiDCRegion(dc, &p->region)) return 0;
    p->ink = GdiResolveColour(d, d->textColour);
    p->background = GdiResolveColour(d, d->backgroundColour);
    p->opaque = d->backgroundMode == OPAQUE;
    p->underline = logical->lfUnderline != 0;
    p->strikeOut = logical->lfStrikeOut != 0;
    p->touchedTop = LONG_MAX;
    p->touchedBottom = LONG_MIN;
    return 1;
}

static void FinishPaint(const TextPaint* p) {
    if (p->touchedTop < p->touchedBottom) DisplayMarkRows(Limit(p->touchedTop), Limit(p->touchedBottom));
}

// Keep only the part of the region inside rect (dc coordinates).
static void ClipRegion(GdiRegion* region, const RECT* rect) {
    RECT cut = {Limit((long)rect->left + region->originX), Limit((long)rect->top + region->originY),
                Limit((long)rect->right + region->originX), Limit((long)rect->bottom + region->originY)};
    int n = 0;
    for (int i = 0; i < region->count; i++) {
        RECT r = region->rects[i];
        if (GdiIntersect(&r, &cut)) region->rects[n++] = r;
    }
    region->count = n;
}

// A rectangle in dc coordinates in one device value.
static void Fill(const TextPaint* p, long left, long top, long right, long bottom, uint32_t value) {
    RECT r = {Limit(left), Limit(top), Limit(right), Limit(bottom)};
    GdiFillDeviceRect(&p->region, r, value);
}

// The set pixels of a glyph whose bitmap's top left is at screen (x, y).
static void PutGlyph(TextPaint* p, const GdiGlyph* g, long x, long y) {
    Display* d = DisplayGet();
    for (int i = 0; i < p->region.count; i++) {
        const RECT* r = &p->region.rects[i];
        long x0 = x > r->left ? x : r->left, x1 = x + g->width < r->right ? x + g->width : r->right;
        long y0 = y > r->top ? y : r->top, y1 = y + g->rows < r->bottom ? y + g->rows : r->bottom;
        if (x0 >= x1 || y0 >= y1) continue;
        for (long row = y0; row < y1; row++) {
            const BYTE* bits = g->bits + (size_t)(row - y) * g->pitch;
            size_t line = (size_t)row * d->width;
            for (long col = x0; col < x1; col++) {
                long c = col - x;
                if (!(bits[c >> 3] & (0x80 >> (c & 7)))) continue;
                if (d->mode == 24)
                    d->rgb[line + col] = p->ink;
                else
                    d->indices[line + col] = (BYTE)p->ink;
            }
        }
        if (y0 < p->touchedTop) p->touchedTop = y0;
        if (y1 > p->touchedBottom) p->touchedBottom = y1;
    }
}

// n bytes of text with the top left of its first cell at dc position
// (x, y); prefix as NextChar has it. Returns the width drawn.
static long DrawRun(GdiStrike* s, TextPaint* p, long x, long y, const char* text, int n, int prefix) {
    const TEXTMETRIC* tm = &s->metrics;
    long width = RunWidth(s, text, n, prefix);
    if (p->opaque && width > 0) Fill(p, x, y, x + width, y + tm->tmHeight, p->background);
    long baseline = (long)p->region.originY + y + tm->tmAscent;
    long underTop = y + s->underlineTop, underBottom = underTop + s->lineThickness;
    long pen = x;
    int at = 0, marked, c;
    while ((c = NextChar(text, n, &at, prefix, &marked)) >= 0) {
        const GdiGlyph* g = GdiStrikeGlyph(s, (BYTE)c);
        if (g->bits) PutGlyph(p, g, (long)p->region.originX + pen + g->left, baseline - g->top);
        if (marked) Fill(p, pen, underTop, pen + g->advance, underBottom, p->ink);
        pen += g->advance;
    }
    if (p->underline) Fill(p, x, underTop, x + width, underBottom, p->ink);
    if (p->strikeOut) Fill(p, x, y + s->strikeOutTop, x + width, y + s->strikeOutTop + s->lineThickness, p->ink);
    return width;
}

// ---- measuring and drawing calls ----------------------------------------------

DWORD GetTextExtent(HDC dc, LPCSTR text, INT count) {
    GdiStrike* s = StrikeOf(GdiDCGet(dc), 0);
    if (!s || (!text && count > 0)) return 0;
    long width = count > 0 ? RunWidth(s, text, count, 0) : 0;
    return (DWORD)MAKELONG(width > 0xFFFF ? 0xFFFF : width, s->metrics.tmHeight);
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    const LOGFONT* logical = 0;
    GdiStrike* s = StrikeOf(GdiDCGet(dc), &logical);
    if (!s || !metrics) return FALSE;
    *metrics = s->metrics;
    metrics->tmUnderlined = logical->lfUnderline ? 1 : 0;
    metrics->tmStruckOut = logical->lfStrikeOut ? 1 : 0;
    return TRUE;
}

INT GetTextFace(HDC dc, INT capacity, LPSTR face) {
    GdiStrike* s = StrikeOf(GdiDCGet(dc), 0);
    if (!s || !face || capacity <= 0) return 0;
    size_t n = strlen(s->family);
    if (n > (size_t)capacity - 1) n = (size_t)capacity - 1;
    memcpy(face, s->family, n);
    face[n] = 0;
    return (INT)n;
}

BOOL TextOut(HDC dc, INT x, INT y, LPCSTR text, INT count) {
    GdiDC* d = GdiDCGet(dc);
    const LOGFONT* logical = 0;
    GdiStrike* s = StrikeOf(d, &logical);
    if (!s || count < 0 || (!text && count > 0)) return FALSE;
    TextPaint p;
    if (!StartPaint(dc, d, logical, &p)) return FALSE;
    DrawRun(s, &p, x, y, text, count, 0);
    FinishPaint(&p);
    return TRUE;
}

// The next line of a DrawText text from *at: bytes [*start, *end) are
// drawn, *width pixels wide, and *at moves to where the following line
// begins. 0 when no line is left. A line ends at "\n" (unless
// DT_SINGLELINE) and, with DT_WORDBREAK, before the blanks after the last
// word that still fits in `limit` pixels; the blanks at a break belong to
// neither line.
static int NextLine(GdiStrike* s, const char* text, int n, int* at, UINT format, long limit, int* start, int* end,
                    long* width) {
    if (*at >= n) return 0;
    int prefix = !(format & DT_NOPREFIX);
    *start = *at;
    if (format & DT_SINGLELINE) {
        *end = n;
        *width = RunWidth(s, text + *start, n - *start, prefix);
        *at = n;
        return 1;
    }
    int wrap = (format & DT_WORDBREAK) != 0;
    int i = *at, breakAt = -1, resumeAt = -1;
    long w = 0, breakWidth = 0;
    while (i < n) {
        if (text[i] == '\n') {
            *end = i;
            *width = w;
            *at = i + 1;
            return 1;
        }
        if (wrap && text[i] == ' ' && i > *start && text[i - 1] != ' ') {
            // the line may end here, before this run of blanks
            breakAt = i;
            breakWidth = w;
            resumeAt = i;
            while (resumeAt < n && text[resumeAt] == ' ') resumeAt++;
        }
        int next = i, marked;
        int c = NextChar(text, n, &next, prefix, &marked);
        long advance = GdiStrikeGlyph(s, (BYTE)c)->advance;
        if (wrap && c != ' ' && w + advance > limit && breakAt >= 0) {
            *end = breakAt;
            *width = breakWidth;
            *at = resumeAt;
            return 1;
        }
        w += advance;
        i = next;
    }
    *end = n;
    *width = w;
    *at = n;
    return 1;
}

static long HalfDown(long v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

INT DrawText(HDC dc, LPCSTR text, INT count, RECT* rect, UINT format) {
    GdiDC* d = GdiDCGet(dc);
    const LOGFONT* logical = 0;
    GdiStrike* s = StrikeOf(d, &logical);
    if (!s || !text || !rect) return 0;
    int n = count < 0 ? (int)strlen(text) : count;
    int prefix = !(format & DT_NOPREFIX);
    long limit = (long)rect->right - rect->left;
    long lineHeight = s->metrics.tmHeight;
    int at = 0, start, end;
    long width;
    if (format & DT_CALCRECT) {
        long widest = 0, lines = 0;
        while (NextLine(s, text, n, &at, format, limit, &start, &end, &width)) {
            if (width > widest) widest = width;
            lines++;
        }
        rect->right = Limit((long)rect->left + widest);
        rect->bottom = Limit((long)rect->top + lines * lineHeight);
        return Limit(lines * lineHeight);
    }
    TextPaint p;
    if (!StartPaint(dc, d, logical, &p)) return 0;
    if (!(format & DT_NOCLIP)) ClipRegion(&p.region, rect);
    long y = rect->top;
    if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = (long)rect->bottom - lineHeight;
    else if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = HalfDown((long)rect->top + rect->bottom - lineHeight);
    long height = 0;
    while (NextLine(s, text, n, &at, format, limit, &start, &end, &width)) {
        long x = rect->left;
        if (format & DT_CENTER)
            x = HalfDown((long)rect->left + rect->right - width);
        else if (format & DT_RIGHT)
            x = (long)rect->right - width;
        DrawRun(s, &p, x, y + height, text + start, end - start, prefix);
        height += lineHeight;
    }
    FinishPaint(&p);
    return Limit(height);
}

DWORD FontDialogBaseUnits(HFONT font) {
    GdiStrike* s = GdiFontStrike(font);
    if (!s) return 0;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    long width = RunWidth(s, letters, 52, 0);
    return (DWORD)MAKELONG((width / 26 + 1) / 2, s->metrics.tmHeight);
}
