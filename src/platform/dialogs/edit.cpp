// The "EDIT" class: single-line edit boxes (typed, password and read-only
// ones, the combo box's edit field) and multi-line boxes whose text wraps
// at word boundaries. Each box keeps its record here, found from its
// window handle and freed at WM_NCDESTROY.
//
// Drawing. The text is drawn in the control's font on white, the selection
// in white on navy while the box has the focus (always with ES_NOHIDESEL),
// the text grey when the box is disabled. A box made with WS_BORDER takes
// that style off its window at creation and draws the black frame itself,
// LookLine() wide, inside its own client area. A single-line box scrolls by
// whole characters (the first character shown is always whole), so every
// run of text starts at a character boundary; a run is drawn clipped to its
// own part of the line (before, in or after the selection), and any part of
// a line can be repainted alone by drawing, from two characters before it,
// what lies there again. The caret's blink repaints only the caret's
// columns that way.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/platform.h"

enum : UINT { CaretTimer = 0x4544 }; // the blink timer's id on the box's own window
enum : UINT { CaretBlinkMs = 500 };
// Blinks after the last key, click or move of the caret until the caret
// stays shown (10 s): an idle program then sleeps, and a headless run whose
// input is spent comes to its end.
enum : int { CaretBlinksWhileIdle = 10 };
enum : INT { DefaultLimit = 30000 }; // characters, when EM_LIMITTEXT has not said (or said 0)
enum : int { ClipboardCapacity = 65536 };
enum : size_t { PasswordRoom = 256 }; // bytes a password box holds without moving its text

// One line of the text as shown: characters [start, end) are drawn, and
// the next line begins at next (after the "\n" or "\r\n" of a hard break;
// next == end where the line was wrapped).
struct EditLine {
    int start;
    int end;
    int next;
};

struct Edit {
    std::string text;
    int limit = DefaultLimit;
    int caret = 0;  // the insertion point, a byte offset
    int anchor = 0; // the selection's other end (the caret's own place: nothing selected)
    int first = 0;  // single-line: the first character shown at the left
    int topLine = 0;
    char mask = 0;  // shown in place of every character (password boxes); 0: the text itself
    int border = 0; // WS_BORDER was given: the box draws its frame
    int focused = 0;
    int caretOn = 0;  // the blink's phase: the caret is drawn
    int blinks = 0;   // since the caret last moved or a key came
    int blinking = 0; // the blink timer runs
    int dragging = 0;
    HFONT font = 0; // WM_SETFONT

    // measurements, worked out again when the font, text or size change
    HFONT measured = 0; // the font the advances below belong to
    INT lineHeight = 0;
    INT advance[256];
    std::vector<INT> stops; // stops[p]: pixels from the start of the shown text to boundary p
    int stopsValid = 0;
    std::vector<EditLine> lines;
    int linesValid = 0;
};

static WindowRecords<Edit> g_edits;

static Edit* Find(HWND window) { return g_edits.Find(window); }

static DWORD StyleOf(HWND window) { return (DWORD)GetWindowLong(window, GWL_STYLE); }
static int IsMulti(HWND window) { return (StyleOf(window) & ES_MULTILINE) != 0; }
static int IsReadOnly(HWND window) { return (StyleOf(window) & ES_READONLY) != 0; }
static int Length(const Edit* e) { return (int)e->text.size(); }
static int SelStart(const Edit* e) { return std::min(e->caret, e->anchor); }
static int SelEnd(const Edit* e) { return std::max(e->caret, e->anchor); }
static int IsBlank(char c) { return c == ' ' || c == '\t'; }

// The character shown for text byte c.
static BYTE Shown(const Edit* e, char c) { return (BYTE)(e->mask ? e->mask : c); }

static void Forget(Edit* e) {
    e->stopsValid = 0;
    e->linesValid = 0;
}

// ---- measuring ------------------------------------------------------------------------

// The font's line height and the advance of every character the box shows
// (and of the count bytes of more, about to be inserted), asked of dc (or
// of a device context of the box's own when dc is 0) for characters not
// measured yet. Called before anything is placed.
static void Measure(HWND window, Edit* e, HDC dc, const char* more = nullptr, int count = 0) {
    HFONT font = LookFont(window);
    if (font != e->measured) {
        e->measured = font;
        e->lineHeight = 0;
        for (INT& a : e->advance) a = -1;
        Forget(e);
    }
    int missing = e->lineHeight <= 0;
    if (e->mask)
        missing |= e->advance[(BYTE)e->mask] < 0;
    else
        for (char c : e->text) missing |= e->advance[(BYTE)c] < 0;
    for (int i = 0; i < count && !e->mask; i++) missing |= e->advance[(BYTE)more[i]] < 0;
    if (!missing) return;
    HDC own = dc ? 0 : GetDC(window);
    HDC use = dc ? dc : own;
    HGDIOBJ old = own ? SelectObject(own, font) : 0;
    if (e->lineHeight <= 0) {
        TEXTMETRIC tm;
        e->lineHeight = GetTextMetrics(use, &tm) && tm.tmHeight > 0 ? tm.tmHeight : MulDiv(16, PlatformDpi(), 96);
    }
    auto one = [&](BYTE c) {
        if (e->advance[c] >= 0) return;
        char s = (char)c;
        e->advance[c] = (INT)LOWORD(GetTextExtent(use, &s, 1));
        e->stopsValid = 0;
        e->linesValid = 0;
    };
    if (e->mask)
        one((BYTE)e->mask);
    else
        for (char c : e->text) one((BYTE)c);
    for (int i = 0; i < count && !e->mask; i++) one((BYTE)more[i]);
    if (own) {
        if (old) SelectObject(own, old);
        ReleaseDC(window, own);
    }
}

static INT Advance(const Edit* e, char c) {
    INT a = e->advance[Shown(e, c)];
    return a > 0 ? a : 0;
}

static void MakeStops(Edit* e) {
    if (e->stopsValid) return;
    int n = Length(e);
    e->stops.resize((size_t)n + 1);
    INT x = 0;
    e->stops[0] = 0;
    for (int i = 0; i < n; i++) {
        x = (INT)(x + Advance(e, e->text[(size_t)i]));
        e->stops[(size_t)i + 1] = x;
    }
    e->stopsValid = 1;
}

// Where the parts of the box lie: the client area, the inside of the frame,
// and the text's rectangle (single-line: the one line's cell, centred).
struct EditBox {
    RECT client;
    RECT inner;
    RECT format;
};

static void Geometry(HWND window, const Edit* e, EditBox* g) {
    GetClientRect(window, &g->client);
    INT b = e->border ? LookLine() : 0;
    g->inner = {(INT)(g->client.left + b), (INT)(g->client.top + b), (INT)(g->client.right - b),
                (INT)(g->client.bottom - b)};
    INT mx = MulDiv(2, PlatformDpi(), 96);
    INT lh = e->lineHeight;
    if (IsMulti(window)) {
        INT my = LookLine();
        g->format = {(INT)(g->inner.left + mx), (INT)(g->inner.top + my), (INT)(g->inner.right - mx),
                     (INT)(g->inner.bottom - my)};
    } else {
        INT spare = (INT)(g->inner.bottom - g->inner.top - lh);
        INT top = (INT)(g->inner.top + (spare > 0 ? spare / 2 : 0));
        g->format = {(INT)(g->inner.left + mx), top, (INT)(g->inner.right - mx),
                     std::min((INT)(top + lh), g->inner.bottom)};
    }
    if (g->format.right < g->format.left) g->format.right = g->format.left;
    if (g->format.bottom < g->format.top) g->format.bottom = g->format.top;
}

static INT CaretWidth() { return LookLine(); }

// The lines of the text: one for a single-line box; a multi-line box's
// text broken at "\n" and wrapped before the word that would pass the
// text's width (the blanks before it stay on the line; a word wider than
// the box is broken where it reaches the edge).
static void MakeLines(HWND window, Edit* e, const EditBox& g) {
    if (e->linesValid) return;
    MakeStops(e);
    e->lines.clear();
    int n = Length(e);
    if (!IsMulti(window)) {
        e->lines.push_back({0, n, n});
        e->linesValid = 1;
        return;
    }
    INT width = (INT)(g.format.right - g.format.left);
    const std::string& t = e->text;
    int i = 0;
    for (;;) {
        int start = i, wrapAt = -1, j = i;
        INT w = 0;
        EditLine line = {start, n, n};
        int done = 0;
        while (!done) {
            if (j >= n) {
                line = {start, n, n};
                done = 2; // the last line
            } else if (t[(size_t)j] == '\n') {
                line = {start, j, j + 1};
                done = 1;
            } else if (t[(size_t)j] == '\r' && j + 1 < n && t[(size_t)j + 1] == '\n') {
                line = {start, j, j + 2};
                done = 1;
            } else {
                INT a = Advance(e, t[(size_t)j]);
                if (!IsBlank(t[(size_t)j]) && j > start && w + a > width) {
                    int at = wrapAt > start ? wrapAt : j;
                    line = {start, at, at};
                    done = 1;
                } else {
                    w = (INT)(w + a);
                    if (IsBlank(t[(size_t)j]) && j + 1 < n && !IsBlank(t[(size_t)j + 1])) wrapAt = j + 1;
                    j++;
                }
            }
        }
        e->lines.push_back(line);
        if (done == 2) break;
        i = line.next;
    }
    e->linesValid = 1;
}

// Measure and lay out the box as it is now.
static void Ready(HWND window, Edit* e, HDC dc, EditBox* g) {
    Measure(window, e, dc);
    MakeStops(e);
    Geometry(window, e, g);
    MakeLines(window, e, *g);
}

// The line the caret at p is shown on: where a line was wrapped, the
// boundary between the two lines belongs to the second.
static int LineOf(const Edit* e, int p) {
    int line = 0;
    for (int i = 0; i < (int)e->lines.size(); i++)
        if (e->lines[(size_t)i].start <= p) line = i;
    return line;
}

// The last place the caret may take on a line (a wrapped line's end is the
// next line's start).
static int LineLast(const Edit* e, int line) {
    const EditLine& l = e->lines[(size_t)line];
    int wrapped = l.end == l.next && line + 1 < (int)e->lines.size();
    return wrapped && l.end > l.start ? l.end - 1 : l.end;
}

// The character drawn first (at the text rectangle's left edge) on a line.
static int LineOrigin(HWND window, const Edit* e, int line) {
    return IsMulti(window) ? e->lines[(size_t)line].start : e->first;
}

static INT XOf(const Edit* e, const EditBox& g, int origin, int p) {
    return (INT)(g.format.left + e->stops[(size_t)p] - e->stops[(size_t)origin]);
}

static INT LineTop(HWND window, const Edit* e, const EditBox& g, int line) {
    if (!IsMulti(window)) return g.format.top;
    return (INT)(g.format.top + (line - e->topLine) * e->lineHeight);
}

// The boundary in [from, to] nearest to x.
static int Nearest(const Edit* e, const EditBox& g, int origin, int from, int to, INT x) {
    long target = (long)e->stops[(size_t)origin] + (x - g.format.left);
    auto begin = e->stops.begin() + from, end = e->stops.begin() + to + 1;
    int p = (int)(std::lower_bound(begin, end, target) - e->stops.begin());
    if (p > to) return to;
    if (p > from && 2 * target < (long)e->stops[(size_t)p - 1] + e->stops[(size_t)p]) return p - 1;
    return p;
}

static int LinesShown(const Edit* e, const EditBox& g) {
    INT h = (INT)(g.format.bottom - g.format.top);
    return e->lineHeight > 0 && h / e->lineHeight > 0 ? h / e->lineHeight : 1;
}

// Scroll so that the caret can be seen: a single-line box with
// ES_AUTOHSCROLL by whole characters (a quarter of the box back when the
// caret passes the left edge, just enough when it passes the right, and
// back again while there is room at the right), a multi-line box by lines.
static void ScrollToCaret(HWND window, Edit* e, const EditBox& g) {
    if (IsMulti(window)) {
        int line = LineOf(e, e->caret), shown = LinesShown(e, g);
        if (line < e->topLine) e->topLine = line;
        if (line >= e->topLine + shown) e->topLine = line - shown + 1;
        if (e->topLine > (int)e->lines.size() - 1) e->topLine = (int)e->lines.size() - 1;
        if (e->topLine < 0) e->topLine = 0;
        return;
    }
    if (!(StyleOf(window) & ES_AUTOHSCROLL)) {
        e->first = 0;
        return;
    }
    int n = Length(e);
    INT width = (INT)(g.format.right - g.format.left), cw = CaretWidth();
    const std::vector<INT>& s = e->stops;
    if (e->first > n) e->first = n;
    if (e->caret < e->first) {
        long target = (long)s[(size_t)e->caret] - width / 4;
        e->first = (int)(std::lower_bound(s.begin(), s.begin() + e->caret + 1, target) - s.begin());
    } else if (s[(size_t)e->caret] - s[(size_t)e->first] + cw > width) {
        long target = (long)s[(size_t)e->caret] + cw - width;
        e->first = (int)(std::lower_bound(s.begin(), s.begin() + e->caret + 1, target) - s.begin());
    }
    while (e->first > 0 && s[(size_t)n] - s[(size_t)e->first - 1] + cw <= width) e->first--;
}

// ---- painting -----------------------------------------------------------------------

static int SelectionShown(HWND window, const Edit* e) {
    if (e->caret == e->anchor || !IsWindowEnabled(window)) return 0;
    return e->focused || (StyleOf(window) & ES_NOHIDESEL);
}

// The caret's rectangle; 0 when it is not to be drawn.
static int CaretRect(HWND window, const Edit* e, const EditBox& g, RECT* r, int* line) {
    if (!e->focused || !IsWindowEnabled(window)) return 0;
    *line = LineOf(e, e->caret);
    int origin = LineOrigin(window, e, *line);
    if (e->caret < origin) return 0;
    INT x = XOf(e, g, origin, e->caret), cw = CaretWidth();
    if (x + cw > g.format.right) x = (INT)(g.format.right - cw);
    if (x < g.format.left) x = g.format.left;
    INT top = LineTop(window, e, g, *line);
    *r = {x, top, (INT)(x + cw), std::min((INT)(top + e->lineHeight), g.format.bottom)};
    return r->top < r->bottom && r->top >= g.format.top;
}

// Columns [left, right) of a line, every pixel of them: the background
// (navy under the selection), the glyphs that reach into them, and the
// caret. shown is the text as drawn (the masks of a password box).
static void PaintSpan(HDC dc, HWND window, const Edit* e, const EditBox& g, const char* shown, int line, INT left,
                      INT right) {
    left = std::max(left, g.format.left);
    right = std::min(right, g.format.right);
    INT top = LineTop(window, e, g, line);
    INT bottom = std::min((INT)(top + e->lineHeight), g.format.bottom);
    if (left >= right || top >= bottom || top < g.format.top) return;
    RECT span = {left, top, right, bottom};
    LookFill(dc, &span, LookWhite);
    const EditLine& l = e->lines[(size_t)line];
    int origin = LineOrigin(window, e, line);
    int from = std::max(origin, l.start), to = l.end;
    int enabled = IsWindowEnabled(window);
    int s0 = to, s1 = to;
    if (SelectionShown(window, e)) {
        s0 = std::clamp(SelStart(e), from, to);
        s1 = std::clamp(SelEnd(e), from, to);
    }
    struct Run {
        int a, b, selected;
    };
    const Run runs[3] = {{from, s0, 0}, {s0, s1, 1}, {s1, to, 0}};
    INT oldMode = SetBkMode(dc, TRANSPARENT);
    for (const Run& run : runs) {
        if (run.a >= run.b) continue;
        INT x0 = XOf(e, g, origin, run.a), x1 = XOf(e, g, origin, run.b);
        RECT clip = {std::max(x0, left), top, std::min(x1, right), bottom};
        if (clip.left >= clip.right) continue;
        if (run.selected) LookFill(dc, &clip, LookHighlight);
        // from two characters before the columns (glyphs may reach past
        // their cell) to the first that starts after them
        long leftStop = (long)e->stops[(size_t)origin] + (left - g.format.left);
        long rightStop = (long)e->stops[(size_t)origin] + (right - g.format.left);
        auto sb = e->stops.begin();
        int j = (int)(std::upper_bound(sb + run.a, sb + run.b + 1, leftStop) - sb) - 3;
        int m = (int)(std::lower_bound(sb + run.a, sb + run.b + 1, rightStop) - sb) + 1;
        j = std::max(j, run.a);
        m = std::min(m, run.b);
        if (j >= m) continue;
        RECT r = {XOf(e, g, origin, j), top, clip.right, bottom};
        SetTextColor(dc, run.selected ? LookWhite : enabled ? LookBlack : LookShadow);
        DrawText(dc, shown + j, m - j, &r, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    }
    if (oldMode) SetBkMode(dc, oldMode);
    RECT caret;
    int caretLine;
    if (e->caretOn && CaretRect(window, e, g, &caret, &caretLine) && caretLine == line) {
        // white where the caret stands on the selection
        int onSelection = SelectionShown(window, e) && e->caret == SelStart(e);
        caret.left = std::max(caret.left, left);
        caret.right = std::min(caret.right, right);
        if (caret.left < caret.right) LookFill(dc, &caret, onSelection ? LookWhite : LookBlack);
    }
}

// The text as drawn: the text itself, or one mask per character.
static const char* ShownText(const Edit* e, std::string* masks) {
    if (!e->mask) return e->text.c_str();
    masks->assign(e->text.size(), e->mask);
    return masks->c_str();
}

static void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    Edit* e = Find(window);
    if (e) {
        HGDIOBJ oldFont = SelectObject(dc, LookFont(window));
        EditBox g;
        Ready(window, e, dc, &g);
        LookFill(dc, &g.inner, LookWhite);
        std::string masks;
        const char* shown = ShownText(e, &masks);
        int last = IsMulti(window) ? std::min((int)e->lines.size(), e->topLine + LinesShown(e, g) + 1) : 1;
        for (int line = IsMulti(window) ? e->topLine : 0; line < last; line++)
            PaintSpan(dc, window, e, g, shown, line, g.format.left, g.format.right);
        if (e->border) LookFrame(dc, &g.client, LookBlack);
        if (oldFont) SelectObject(dc, oldFont);
    }
    EndPaint(window, &ps);
}

// The caret's columns alone (the blink).
static void PaintCaret(HWND window, Edit* e) {
    if (!IsWindowVisible(window)) return;
    HDC dc = GetDC(window);
    if (!dc) return;
    HGDIOBJ oldFont = SelectObject(dc, LookFont(window));
    EditBox g;
    Ready(window, e, dc, &g);
    RECT r;
    int line;
    if (CaretRect(window, e, g, &r, &line)) {
        std::string masks;
        PaintSpan(dc, window, e, g, ShownText(e, &masks), line, r.left, r.right);
    }
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
}

static void Repaint(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// The caret shows at once wherever it went, and blinks again from there.
static void CaretRestart(HWND window, Edit* e) {
    if (!e->focused) return;
    e->caretOn = 1;
    e->blinks = 0;
    e->blinking = IsWindowEnabled(window) && SetTimer(window, CaretTimer, CaretBlinkMs, nullptr);
}

static void CaretStop(HWND window, Edit* e) {
    e->blinking = 0;
    KillTimer(window, CaretTimer);
}

// A key came: a caret that stopped blinking for want of input blinks again.
static void CaretWake(HWND window, Edit* e) {
    e->blinks = 0;
    if (e->focused && !e->blinking && IsWindowEnabled(window))
        e->blinking = SetTimer(window, CaretTimer, CaretBlinkMs, nullptr) != 0;
}

// ---- changing the selection and the text ----------------------------------------------

// Put the caret at p, the anchor with it unless extend; scroll, repaint.
static void MoveCaret(HWND window, Edit* e, int p, int extend) {
    p = std::clamp(p, 0, Length(e));
    int changed = p != e->caret || (!extend && e->anchor != p);
    e->caret = p;
    if (!extend) e->anchor = p;
    EditBox g;
    Ready(window, e, 0, &g);
    ScrollToCaret(window, e, g);
    CaretRestart(window, e);
    if (changed || e->focused) Repaint(window);
}

static void Select(HWND window, Edit* e, int anchor, int caret) {
    e->anchor = std::clamp(anchor, 0, Length(e));
    MoveCaret(window, e, caret, 1);
}

// The text changed: the dialog hears EN_UPDATE and EN_CHANGE (after which
// the box may be gone), then EN_MAXTEXT when some of the change was refused.
static void Changed(HWND window, int refused) {
    ControlNotify(window, EN_UPDATE);
    if (IsWindow(window)) ControlNotify(window, EN_CHANGE);
    if (refused && IsWindow(window)) ControlNotify(window, EN_MAXTEXT);
}

static void Refuse(HWND window, int maxText) {
    MessageBeep(0);
    if (maxText) ControlNotify(window, EN_MAXTEXT);
}

// Replace the selection with count bytes of s, as much of them as the
// limit (and, without ES_AUTOHSCROLL, the box's width) lets in. 1 when the
// text changed.
static int ReplaceSelection(HWND window, Edit* e, const char* s, int count) {
    if (IsReadOnly(window)) {
        Refuse(window, 0);
        return 0;
    }
    int s0 = SelStart(e), s1 = SelEnd(e), n = Length(e);
    int room = e->limit - (n - (s1 - s0));
    int refused = 0;
    if (count > room) {
        count = room > 0 ? room : 0;
        refused = 1;
    }
    if (!IsMulti(window) && !(StyleOf(window) & ES_AUTOHSCROLL) && count > 0) {
        // the whole text must fit in the box
        EditBox g;
        Measure(window, e, 0, s, count);
        Ready(window, e, 0, &g);
        INT width = (INT)(g.format.right - g.format.left) - CaretWidth();
        long used = (long)e->stops[(size_t)n] - (e->stops[(size_t)s1] - e->stops[(size_t)s0]);
        int fits = 0;
        for (; fits < count; fits++) {
            used += Advance(e, s[fits]);
            if (used > width) break;
        }
        if (fits < count) {
            count = fits;
            refused = 1;
        }
    }
    if (count <= 0 && s0 == s1) {
        Refuse(window, refused);
        return 0;
    }
    if (refused) MessageBeep(0);
    e->text.replace((size_t)s0, (size_t)(s1 - s0), s, (size_t)count);
    Forget(e);
    e->anchor = e->caret = s0 + count;
    MoveCaret(window, e, e->caret, 0);
    Repaint(window);
    Changed(window, refused);
    return 1;
}

// Select [a, b) and take it out.
static int DeleteRange(HWND window, Edit* e, int a, int b) {
    if (a >= b) return 0;
    e->anchor = a;
    e->caret = b;
    return ReplaceSelection(window, e, "", 0);
}

// The boundary before and after p, a "\r\n" of a multi-line text being one step.
static int StepLeft(const Edit* e, int p) {
    if (p >= 2 && e->text.compare((size_t)p - 2, 2, "\r\n") == 0) return p - 2;
    return p > 0 ? p - 1 : 0;
}

static int StepRight(const Edit* e, int p) {
    int n = Length(e);
    if (p + 2 <= n && e->text.compare((size_t)p, 2, "\r\n") == 0) return p + 2;
    return p < n ? p + 1 : n;
}

// The start of the word at or before p, and the start of the next word
// after p. A password box is one word: its blanks are not shown.
static int WordLeft(const Edit* e, int p) {
    if (e->mask) return 0;
    while (p > 0 && IsBlank(e->text[(size_t)p - 1])) p--;
    while (p > 0 && !IsBlank(e->text[(size_t)p - 1])) p--;
    return p;
}

static int WordRight(const Edit* e, int p) {
    int n = Length(e);
    if (e->mask) return n;
    while (p < n && !IsBlank(e->text[(size_t)p])) p++;
    while (p < n && IsBlank(e->text[(size_t)p])) p++;
    return p;
}

// ---- the clipboard --------------------------------------------------------------------

static void Copy(Edit* e) {
    if (e->mask || e->caret == e->anchor) return; // a password never leaves its box
    const Backend* b = PlatformBackend();
    if (!b || !b->setClipboard) return;
    std::string part = e->text.substr((size_t)SelStart(e), (size_t)(SelEnd(e) - SelStart(e)));
    b->setClipboard(part.c_str());
}

static void Cut(HWND window, Edit* e) {
    if (e->mask) return;
    if (IsReadOnly(window)) {
        Refuse(window, 0);
        return;
    }
    if (e->caret == e->anchor) return;
    Copy(e);
    ReplaceSelection(window, e, "", 0);
}

// A character as the box's case style has it.
static char Cased(HWND window, char c) {
    DWORD style = StyleOf(window);
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') return (char)(c - 32);
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') return (char)(c + 32);
    return c;
}

static int Printable(BYTE c) { return c >= 32 && c != 127; }

// The clipboard's first line, without control characters, in place of the selection.
static void Paste(HWND window, Edit* e) {
    if (IsReadOnly(window)) {
        Refuse(window, 0);
        return;
    }
    const Backend* b = PlatformBackend();
    if (!b || !b->getClipboard) return;
    std::vector<char> buffer(ClipboardCapacity);
    int n = b->getClipboard(buffer.data(), ClipboardCapacity);
    std::string line;
    for (int i = 0; i < n && i < ClipboardCapacity; i++) {
        char c = buffer[(size_t)i];
        if (c == '\r' || c == '\n' || c == 0) break;
        if (Printable((BYTE)c)) line.push_back(Cased(window, c));
    }
    if (line.empty()) return;
    ReplaceSelection(window, e, line.data(), (int)line.size());
}

// ---- keys and the mouse -----------------------------------------------------------------

static int Down(INT vk) { return GetKeyState(vk) < 0; }

static void Key(HWND window, Edit* e, WORD vk) {
    int shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL), multi = IsMulti(window);
    int n = Length(e);
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        int left = vk == VK_LEFT || (!multi && vk == VK_UP);
        if (multi && (vk == VK_UP || vk == VK_DOWN)) {
            EditBox g;
            Ready(window, e, 0, &g);
            int line = LineOf(e, e->caret), target = line + (vk == VK_UP ? -1 : 1);
            if (target < 0 || target >= (int)e->lines.size()) {
                if (!shift) MoveCaret(window, e, e->caret, 0);
                return;
            }
            INT x = XOf(e, g, LineOrigin(window, e, line), e->caret);
            int origin = LineOrigin(window, e, target);
            MoveCaret(window, e, Nearest(e, g, origin, e->lines[(size_t)target].start, LineLast(e, target), x), shift);
            return;
        }
        int p;
        if (!shift && !ctrl && e->caret != e->anchor)
            p = left ? SelStart(e) : SelEnd(e); // the selection collapses to its side
        else if (ctrl)
            p = left ? WordLeft(e, e->caret) : WordRight(e, e->caret);
        else
            p = left ? StepLeft(e, e->caret) : StepRight(e, e->caret);
        MoveCaret(window, e, p, shift);
        return;
    }
    case VK_HOME:
    case VK_END: {
        int home = vk == VK_HOME, p = home ? 0 : n;
        if (multi && !ctrl) {
            EditBox g;
            Ready(window, e, 0, &g);
            int line = LineOf(e, e->caret);
            p = home ? e->lines[(size_t)line].start : LineLast(e, line);
        }
        MoveCaret(window, e, p, shift);
        return;
    }
    case VK_DELETE:
        if (shift) {
            Cut(window, e);
        } else if (e->caret != e->anchor) {
            ReplaceSelection(window, e, "", 0);
        } else if (e->caret < n) {
            DeleteRange(window, e, e->caret, StepRight(e, e->caret));
        }
        return;
    case VK_INSERT:
        if (shift)
            Paste(window, e);
        else if (ctrl)
            Copy(e);
        return;
    default: return;
    }
}

static void Char(HWND window, Edit* e, BYTE c) {
    switch (c) {
    case 8: // Backspace
        if (e->caret != e->anchor)
            ReplaceSelection(window, e, "", 0);
        else if (e->caret > 0)
            DeleteRange(window, e, StepLeft(e, e->caret), e->caret);
        return;
    case 1: Select(window, e, 0, Length(e)); return; // Ctrl+A
    case 3: Copy(e); return;                         // Ctrl+C
    case 0x16: Paste(window, e); return;             // Ctrl+V
    case 0x18: Cut(window, e); return;               // Ctrl+X
    case '\r':
        if (IsMulti(window)) ReplaceSelection(window, e, "\r\n", 2);
        return;
    default: break;
    }
    if (!Printable(c)) return;
    char typed = Cased(window, (char)c);
    ReplaceSelection(window, e, &typed, 1);
}

// The boundary nearest to a point of the client area.
static int PositionAt(HWND window, Edit* e, LPARAM lParam) {
    INT x = (INT)(int16_t)LOWORD(lParam), y = (INT)(int16_t)HIWORD(lParam);
    EditBox g;
    Ready(window, e, 0, &g);
    if (!IsMulti(window)) return Nearest(e, g, e->first, 0, Length(e), x);
    int line = e->topLine + (e->lineHeight > 0 ? (int)((y - g.format.top) / e->lineHeight) : 0);
    if (y < g.format.top) line = e->topLine - 1;
    line = std::clamp(line, 0, (int)e->lines.size() - 1);
    return Nearest(e, g, LineOrigin(window, e, line), e->lines[(size_t)line].start, LineLast(e, line), x);
}

static void ButtonDown(HWND window, LPARAM lParam, WPARAM keys) {
    if (GetFocus() != window) SetFocus(window);
    Edit* e = Find(window);
    if (!e) return;
    MoveCaret(window, e, PositionAt(window, e, lParam), (keys & MK_SHIFT) != 0);
    e->dragging = 1;
    SetCapture(window);
}

// A double click selects the word under the pointer.
static void DoubleClick(HWND window, Edit* e, LPARAM lParam) {
    int p = PositionAt(window, e, lParam), n = Length(e);
    int a = p, b = p;
    if (e->mask) {
        a = 0;
        b = n;
    } else {
        while (a > 0 && !IsBlank(e->text[(size_t)a - 1])) a--;
        while (b < n && !IsBlank(e->text[(size_t)b])) b++;
    }
    Select(window, e, a, b);
    e->dragging = 1;
    SetCapture(window);
}

static void EndDrag(HWND window, Edit* e) {
    if (!e->dragging) return;
    e->dragging = 0;
    if (GetCapture() == window) ReleaseCapture();
}

// ---- the window procedure -----------------------------------------------------------

static LRESULT Create(HWND window, LPARAM lParam) {
    Edit* e = g_edits.Make(window);
    for (INT& a : e->advance) a = -1;
    DWORD style = StyleOf(window);
    if (style & WS_BORDER) {
        // the frame is the box's own, drawn in its client area at the DPI's width
        e->border = 1;
        SetWindowLong(window, GWL_STYLE, (LONG)(style & ~WS_BORDER));
    }
    if ((style & ES_PASSWORD) && !(style & ES_MULTILINE)) {
        e->mask = '*';
        e->text.reserve(PasswordRoom); // typing a password never moves it
    }
    CREATESTRUCT* cs = (CREATESTRUCT*)FarPointerGet(lParam);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = cs->lpszName;
    return DefWindowProc(window, WM_NCCREATE, 0, lParam);
}

// A password box's text leaves nothing behind in memory: its room, reserved
// at the start for far more than a password, is cleared before the text is
// replaced and when the box goes.
static void WipePassword(Edit* e) {
    if (!e->mask) return;
    e->text.resize(e->text.capacity());
    explicit_bzero(e->text.data(), e->text.size());
    e->text.clear();
}

static void SetText(HWND window, Edit* e, LPARAM lParam) {
    const char* text = (const char*)FarPointerGet(lParam);
    WipePassword(e);
    e->text = text ? text : "";
    Forget(e);
    e->caret = e->anchor = e->first = e->topLine = 0;
    MoveCaret(window, e, 0, 0);
    Repaint(window);
    Changed(window, 0);
}

static void Focus(HWND window, Edit* e, int gained) {
    e->focused = gained;
    EndDrag(window, e);
    if (gained) {
        // as classic dialogs do, Tab into a box selects all of it
        if (Down(VK_TAB)) {
            e->anchor = 0;
            e->caret = Length(e);
        }
        MoveCaret(window, e, e->caret, 1);
    } else {
        e->caretOn = 0;
        CaretStop(window, e);
    }
    Repaint(window);
    ControlNotify(window, gained ? EN_SETFOCUS : EN_KILLFOCUS);
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return Create(window, lParam);
    Edit* e = Find(window);
    if (!e) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY:
        EndDrag(window, e);
        WipePassword(e);
        g_edits.Free(window);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_SETTEXT: SetText(window, e, lParam); return TRUE;
    case WM_GETTEXT: {
        char* buffer = (char*)FarPointerGet(lParam);
        INT capacity = (INT)wParam;
        if (!buffer || capacity <= 0) return 0;
        size_t n = std::min(e->text.size(), (size_t)(capacity - 1));
        e->text.copy(buffer, n);
        buffer[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)e->text.size();
    case WM_SETFONT:
        e->font = (HFONT)wParam; // measured again when it is next drawn or placed
        if (LOWORD(lParam)) Repaint(window);
        return 0;
    case WM_GETFONT: return e->font;
    case WM_SIZE:
        Forget(e);
        if (e->measured) MoveCaret(window, e, e->caret, 1); // scrolled again for the new width
        return 0;
    case WM_ENABLE:
        if (!wParam) EndDrag(window, e);
        Repaint(window);
        return 0;
    case WM_SETFOCUS: Focus(window, e, 1); return 0;
    case WM_KILLFOCUS: Focus(window, e, 0); return 0;
    case WM_TIMER:
        if (wParam != CaretTimer) return 0;
        if (!e->focused) {
            CaretStop(window, e);
            return 0;
        }
        e->caretOn = !e->caretOn;
        if (e->caretOn && ++e->blinks >= CaretBlinksWhileIdle) CaretStop(window, e);
        PaintCaret(window, e);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (IsMulti(window) && !IsReadOnly(window)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_KEYDOWN:
        if (!IsWindowEnabled(window)) return 0;
        CaretWake(window, e);
        Key(window, e, wParam);
        return 0;
    case WM_CHAR:
        if (!IsWindowEnabled(window)) return 0;
        CaretWake(window, e);
        if (wParam > 0xFF)
            Refuse(window, 0); // typed, but the code page has no such character
        else
            Char(window, e, (BYTE)wParam);
        return 0;
    case WM_LBUTTONDOWN: ButtonDown(window, lParam, wParam); return 0;
    case WM_LBUTTONDBLCLK: DoubleClick(window, e, lParam); return 0;
    case WM_MOUSEMOVE:
        if (e->dragging) MoveCaret(window, e, PositionAt(window, e, lParam), 1);
        return 0;
    case WM_LBUTTONUP: EndDrag(window, e); return 0;
    case EM_GETSEL: return MAKELONG(SelStart(e), SelEnd(e));
    case EM_SETSEL: {
        // lParam: the start (low word) and end (high word); a start of -1
        // takes the selection away, an end past the text (-1) means its end
        WORD start = LOWORD(lParam), end = HIWORD(lParam);
        int n = Length(e);
        if (start == 0xFFFF)
            MoveCaret(window, e, e->caret, 0);
        else
            Select(window, e, std::min((int)start, n), std::min((int)end, n));
        return TRUE;
    }
    case EM_LIMITTEXT: e->limit = wParam ? (int)wParam : DefaultLimit; return 0;
    case EM_SETPASSWORDCHAR: {
        DWORD style = StyleOf(window);
        e->mask = IsMulti(window) ? 0 : (char)wParam;
        SetWindowLong(window, GWL_STYLE, (LONG)(e->mask ? style | ES_PASSWORD : style & ~ES_PASSWORD));
        Forget(e);
        Repaint(window);
        return 0;
    }
    case EM_SETREADONLY: {
        DWORD style = StyleOf(window);
        SetWindowLong(window, GWL_STYLE, (LONG)(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        return TRUE;
    }
    case WM_ERASEBKGND: return 1; // painting fills the whole box
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
