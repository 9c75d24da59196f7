// Records shared by the files of the GDI: the object table (palettes,
// brushes, pens, fonts), the device-context table, the visible region of a
// device context, colour resolution, and the strikes that text is measured
// and drawn from. Only src/platform/gdi includes this.
#pragma once

#include "platform/display.h"
#include "platform/win16.h"

// Cut r down to its overlap with `with`; 1 when something is left.
inline int GdiIntersect(RECT* r, const RECT* with) {
    if (with->left > r->left) r->left = with->left;
    if (with->top > r->top) r->top = with->top;
    if (with->right < r->right) r->right = with->right;
    if (with->bottom < r->bottom) r->bottom = with->bottom;
    return r->left < r->right && r->top < r->bottom;
}

enum GdiObjectType { GDI_FREE = 0, GDI_PALETTE, GDI_BRUSH, GDI_PEN, GDI_FONT };

constexpr int GDI_MAX_OBJECTS = 2048;
constexpr int GDI_MAX_DCS = 64;
constexpr int GDI_MAX_CLIP_RECTS = 64;

// Handles of GDI objects and of device contexts live in ranges of their own,
// apart from each other and from small integers, so that a handle of the
// wrong kind is refused instead of being taken for another object.
constexpr int GDI_OBJECT_BASE = 0x4000;
constexpr int GDI_DC_BASE = 0x7000;

struct GdiPalette {
    WORD count;
    PALETTEENTRY* entries; // count logical entries
    INT* systemIndex;      // count: where each entry is realised, -1 when not
    int realized;          // mapping is valid for the current system palette
};

struct GdiBrush {
    COLORREF colour; // as given: RGB, PALETTEINDEX or PALETTERGB form
    int null;        // NULL_BRUSH: fills draw nothing
};

struct GdiFont {
    LOGFONT logical; // as asked for
    int strike;      // its strike's place in the cache of fonts.cpp + 1; 0: none yet (not looked for, or not found)
};

struct GdiObject {
    int type;          // GdiObjectType
    int stock;         // stock objects are never deleted
    int selections;    // device contexts that have it selected
    int deletePending; // DeleteObject while selected: delete at deselection
    GdiPalette palette;
    GdiBrush brush;
    COLORREF penColour;
    GdiFont font;
};

struct GdiDC {
    int used;
    HWND window;     // 0: the whole screen
    int wholeWindow; // GetWindowDC: the origin and the area are the window's frame and caption included
    HPALETTE palette;
    int paletteBackground; // selected with the background flag
    HBRUSH brush;
    HGDIOBJ pen;
    HGDIOBJ font;
    COLORREF textColour;
    COLORREF backgroundColour;
    int backgroundMode; // TRANSPARENT or OPAQUE
};

// The part of the screen a device context may draw into, in screen
// coordinates, as disjoint rectangles, and the origin of its coordinates.
struct GdiRegion {
    INT originX;
    INT originY;
    int count;
    RECT rects[GDI_MAX_CLIP_RECTS];
};

// ---- objects ----------------------------------------------------------------
GdiObject* GdiObjectGet(HGDIOBJ handle, int type); // 0 when not of that type, or deleted
// The same for an object a dc has selected: one deleted while selected stays
// in use by that dc until it is deselected.
GdiObject* GdiObjectGetSelected(HGDIOBJ handle, int type);
HGDIOBJ GdiObjectAllocate(int type);      // 0 when the table is full
void GdiObjectsReset();                   // frees everything (display start and end)
void GdiObjectSelected(HGDIOBJ handle);   // one more selection
void GdiObjectDeselected(HGDIOBJ handle); // one fewer; deletes a pending deletion
void GdiObjectFree(HGDIOBJ handle);       // release the memory of an object now
HPALETTE GdiDefaultPalette();

// ---- palettes (palette.cpp) -------------------------------------------------
void GdiPaletteReleaseEntries(HPALETTE palette); // give its system entries back
void GdiSystemPaletteReset();                    // static colours, nothing realised
// A colour value as the device stores it: a system index in the palette
// modes, XRGB in true colour. dc may be 0 (no logical palette).
uint32_t GdiResolveColour(const GdiDC* dc, COLORREF colour);
// The device value nearest to an XRGB colour for drawing bitmaps with RGB
// colour tables: statics and the entries of the dc's realised palette.
uint32_t GdiNearestForBitmap(const GdiDC* dc, uint32_t xrgb);
// The XRGB colour of logical entry `entry` of the dc's selected palette.
uint32_t GdiLogicalColour(const GdiDC* dc, UINT entry);
// The device value that logical entry `entry` of the dc's palette draws with.
uint32_t GdiLogicalToDevice(const GdiDC* dc, UINT entry);

// ---- device contexts (dc.cpp) -----------------------------------------------
GdiDC* GdiDCGet(HDC dc);
void GdiDCsReset();
// The region the dc draws into now (its window may have moved since GetDC).
// 0 when the dc cannot draw at all (unknown handle, window gone, no display).
int GdiDCRegion(HDC dc, GdiRegion* region);

// ---- fonts (fonts.cpp) --------------------------------------------------------
// One character of a strike, rendered monochrome: a bitmap of rows x width
// pixels, one bit each, most significant bit first, pitch bytes a row.
struct GdiGlyph {
    int ready;   // rendered (or found to have no glyph)
    INT advance; // pixels from this character's pen position to the next one's
    INT left;    // the bitmap's first column, from the pen position
    INT top;     // rows of the bitmap above the baseline
    INT width;
    INT rows;
    INT pitch;
    BYTE* bits; // 0 for a character without pixels (blank, control code)
};

// A face at one pixel size and style: what text is measured and drawn
// from. Its glyphs are rendered the first time each character is needed
// and kept until the display ends.
struct GdiStrike {
    TEXTMETRIC metrics;       // tmUnderlined and tmStruckOut are the font's, filled by GetTextMetrics
    INT underlineTop;         // the underline's first row, from the top of the cell
    INT strikeOutTop;         // the strike-out line's first row, likewise
    INT lineThickness;        // rows of either line (more at larger sizes, so at higher DPI)
    char family[LF_FACESIZE]; // the face's family name, for GetTextFace
    int slot;                 // its place in the cache of fonts.cpp
    GdiGlyph glyphs[256];     // by ANSI character code; use GdiStrikeGlyph
};

// The strike a font draws with, found and opened on first use (the stock
// font is only looked for when text is first measured or drawn with it);
// 0 when the handle is no font or no face could be loaded for it.
GdiStrike* GdiFontStrike(HFONT font);
// Character `code` of a strike, rendered now when it is first asked for.
const GdiGlyph* GdiStrikeGlyph(GdiStrike* strike, BYTE code);
// Make the font of a new object from a LOGFONT, without looking for its
// face yet (CreateFontIndirect looks at once, the stock font on first use).
void GdiFontInit(GdiObject* object, const LOGFONT* font);
// An object holding a font is freed: its strike loses a user.
void GdiFontRelease(GdiObject* object);
// The display ends or starts afresh: every strike, face and glyph is freed,
// with FreeType and the fontconfig configuration.
void GdiFontsReset();
// The stock font's record: the sans face, bold, 10 points at the screen's DPI.
void GdiSystemFont(LOGFONT* font);

// ---- drawing helpers (draw.cpp) ---------------------------------------------
// Fill a rectangle given in the dc's coordinates with a device value.
void GdiFillDeviceRect(const GdiRegion* region, RECT rect, uint32_t value);

// Row y of the display as XRGB (width pixels).
void GdiConvertRow(INT y, uint32_t* out);
// Rows [top, bottom) of a palette-mode display as XRGB through the 256
// colours of palette into out, as DisplayConvertThrough does, on a
// processor with AVX-512 VBMI (convert_avx512.cpp); DisplayConvertThrough
// calls it for large conversions.
// 0 when the processor lacks it, DisplayConvertAllowAvx512 is 0 or a
// palette entry has a nonzero top byte: then nothing was written.
int GdiConvertRowsAvx512(uint32_t* out, int pitch, const Display* d, INT top, INT bottom, const uint32_t* palette);

// ---- colours ----------------------------------------------------------------
const uint32_t* GdiVgaColours();          // the 16 colours of mode 4, XRGB
void GdiStaticColours(uint32_t* palette); // fill entries 0-9 and 246-255
inline uint32_t GdiXRGB(BYTE r, BYTE g, BYTE b) { return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }
inline uint32_t GdiColourRefToXRGB(COLORREF c) { return GdiXRGB(GetRValue(c), GetGValue(c), GetBValue(c)); }
// Nearest of `count` XRGB colours by squared distance; ties go to the lowest index.
int GdiNearest(const uint32_t* colours, int count, uint32_t xrgb);

// ---- the rates line (rates.cpp) ---------------------------------------------
// Counted by DisplayTakeChanges (changed: the frame holds something) and by
// AnimatePalette; drawn by DisplayConvertThrough over the rows it
// converted, with the caller's palette (pixel values of black and white).
void GdiRatesFrame(int changed);
void GdiRatesStep();
void GdiRatesDraw(const Display* d, const uint32_t* palette, uint32_t* out, int pitch, INT top, INT bottom);
