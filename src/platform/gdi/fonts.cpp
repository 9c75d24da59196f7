// Fonts as GDI objects, and the faces and glyphs they draw with.
//
// A font object keeps the LOGFONT it was made from. Its face is found
// through fontconfig (a configuration of our own, loaded at the first
// search) and opened with FreeType. A face at one pixel size and style is a
// strike: its metrics, and its glyphs rendered monochrome (the 8-bit
// palette display has no grey ramp to smooth edges with) the first time
// each character is measured or drawn. Faces, strikes and glyphs stay until
// the display ends, so fonts of the same face, size and style share one
// strike, and a dialog that is opened again measures and draws from the
// glyphs rendered the first time. A strike that no font uses any more is
// only given up when the cache has no other room.
//
// Characters are bytes of the ANSI code page (Windows-1252, kernel/codepage.cpp).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/platform.h"

constexpr int MAX_TYPEFACES = 16;
constexpr int MAX_MATCHES = 32;
constexpr int MAX_STRIKES = 32;
constexpr INT MAX_PIXELS_PER_EM = 512;

// A font file opened with FreeType.
struct Typeface {
    char* path;
    int index; // of the face within the file
    FT_Face face;
};

// What a request came to: the face name (compared without case), weight,
// slant and, for an empty name, the pitch and family asked for; and the
// typeface found for them (-1: none could be loaded).
struct FaceMatch {
    int used;
    char name[LF_FACESIZE];
    INT weight;
    int italic;
    BYTE pitchAndFamily;
    int typeface;
};

struct StrikeEntry {
    int users; // font objects that draw with it
    int typeface;
    INT ppem;     // pixels per em
    INT embolden; // columns of synthetic bold; 0 when the face's own weight serves
    int oblique;  // slanted here because the face is upright
    FT_Size size;
    GdiStrike strike;
};

static FT_Library g_freetype;
static FcConfig* g_fontconfig;
static int g_fontconfigTried;
static Typeface g_typefaces[MAX_TYPEFACES];
static int g_typefaceCount;
static FaceMatch g_matches[MAX_MATCHES];
static int g_nextMatch; // the match replaced next when all are in use
static StrikeEntry* g_strikes[MAX_STRIKES];
static DWORD g_rendered;

DWORD PlatformGlyphsRendered() { return g_rendered; }

INT MulDiv(INT number, INT numerator, INT denominator) {
    if (denominator == 0) return -32768;
    long long product = (long long)number * numerator;
    long long divisor = denominator < 0 ? -(long long)denominator : denominator;
    long long magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    long long result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    if (result < -32768 || result > 32767) return -32768;
    return (INT)result;
}

void GdiSystemFont(LOGFONT* font) {
    memset(font, 0, sizeof *font);
    font->lfHeight = (INT)-MulDiv(10, PlatformDpi(), 72);
    font->lfWeight = FW_BOLD;
    font->lfCharSet = ANSI_CHARSET;
    font->lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    strcpy(font->lfFaceName, "MS Sans Serif");
}

// ---- finding faces ----------------------------------------------------------

static int StartLibraries() {
    if (!g_freetype && FT_Init_FreeType(&g_freetype) != 0) {
        g_freetype = 0;
        return 0;
    }
    if (!g_fontconfig && !g_fontconfigTried) {
        g_fontconfigTried = 1;
        g_fontconfig = FcInitLoadConfigAndFonts();
    }
    return g_fontconfig != 0;
}

// The faces the dialog templates name: narrow sans-serifs with Helvetica's widths.
static int IsDialogFace(const char* name) {
    return strcasecmp(name, "MS Sans Serif") == 0 || strcasecmp(name, "Helv") == 0;
}

// The dialogs' face: the first of these families that is installed under
// its own name, else fontconfig's sans-serif face. Liberation Sans has
// Helvetica's widths, the ones the templates are laid out for, and is
// installed with the program (fonts-liberation); Arimo is the same design
// under another name. No alias is followed to them, so whatever else a
// desktop has installed (URW's fonts make "Helvetica" Nimbus Sans, whose
// taller cell spreads the rows) leaves the dialogs as they are.
static const char* const kDialogFamilies[] = {"Liberation Sans", "Arimo"};

// The families asked of fontconfig for a request other than a dialog face,
// in order of preference; every request falls back to the sans-serif face.
static int Candidates(const char* name, BYTE pitchAndFamily, const char** out) {
    int n = 0;
    if (!*name) {
        BYTE family = pitchAndFamily & 0xF0;
        if (family == FF_ROMAN)
            out[n++] = "serif";
        else if (family == FF_MODERN || (pitchAndFamily & 0x03) == FIXED_PITCH)
            out[n++] = "monospace";
    } else {
        out[n++] = name;
    }
    out[n++] = "sans-serif";
    return n;
}

// Whether a request is for the dialogs' face: a name the templates use, or
// no name and nothing asked but a proportional sans-serif.
static int WantsDialogFace(const char* name, BYTE pitchAndFamily) {
    if (*name) return IsDialogFace(name);
    BYTE family = pitchAndFamily & 0xF0;
    return family != FF_ROMAN && family != FF_MODERN && (pitchAndFamily & 0x03) != FIXED_PITCH;
}

// The typeface of a file, opened now if it is not open yet; -1 when
// FreeType cannot load it or it cannot be scaled.
static int OpenTypeface(const char* path, int index) {
    for (int i = 0; i < g_typefaceCount; i++)
        if (g_typefaces[i].index == index && strcmp(g_typefaces[i].path, path) == 0) return i;
    if (g_typefaceCount == MAX_TYPEFACES) return -1;
    FT_Face face;
    if (FT_New_Face(g_freetype, path, index, &face) != 0) return -1;
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        return -1;
    }
    char* copy = strdup(path);
    if (!copy) {
        FT_Done_Face(face);
        return -1;
    }
    Typeface* t = &g_typefaces[g_typefaceCount];
    t->path = copy;
    t->index = index;
    t->face = face;
    return g_typefaceCount++;
}

// Whether a fontconfig pattern names `family` among its families.
static int HasFamily(FcPattern* pattern, const char* family) {
    FcChar8* value = 0;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; i++)
        if (strcasecmp((const char*)value, family) == 0) return 1;
    return 0;
}

// The best file fontconfig has for a family at a weight and slant, opened.
// With `exact` the family is asked without the configuration's aliases and
// only a face of that very family is taken (-1 when none is installed).
static int MatchFamily(const char* family, INT weight, int italic, int exact) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return -1;
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (!exact) FcConfigSubstitute(g_fontconfig, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(g_fontconfig, pattern, &result);
    int found = -1;
    FcChar8* file = 0;
    if (match && (!exact || HasFamily(match, family)) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = OpenTypeface((const char*)file, index);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

// The typeface a LOGFONT draws with; -1 when no face can be loaded for it.
// Each request is looked up once.
static int FindTypeface(const LOGFONT* font) {
    char name[LF_FACESIZE];
    memcpy(name, font->lfFaceName, LF_FACESIZE);
    name[LF_FACESIZE - 1] = 0;
    INT weight = font->lfWeight <= 0 ? FW_NORMAL : font->lfWeight > 1000 ? 1000 : font->lfWeight;
    int italic = font->lfItalic != 0;
    BYTE pitchAndFamily = name[0] ? 0 : font->lfPitchAndFamily;
    for (int i = 0; i < MAX_MATCHES; i++) {
        const FaceMatch* m = &g_matches[i];
        if (m->used && m->weight == weight && m->italic == italic && m->pitchAndFamily == pitchAndFamily &&
            strcasecmp(m->name, name) == 0)
            return m->typeface;
    }
    int found = -1;
    if (StartLibraries()) {
        if (WantsDialogFace(name, pitchAndFamily)) {
            for (const char* family : kDialogFamilies)
                if (found < 0) found = MatchFamily(family, weight, italic, 1);
            if (found < 0) found = MatchFamily("sans-serif", weight, italic, 0);
        } else {
            const char* families[2];
            int n = Candidates(name, pitchAndFamily, families);
            for (int i = 0; i < n && found < 0; i++) found = MatchFamily(families[i], weight, italic, 0);
        }
    }
    FaceMatch* m = &g_matches[g_nextMatch];
    g_nextMatch = (g_nextMatch + 1) % MAX_MATCHES;
    m->used = 1;
    memcpy(m->name, name, LF_FACESIZE);
    m->weight = weight;
    m->italic = italic;
    m->pitchAndFamily = pitchAndFamily;
    m->typeface = found;
    return found;
}

// ---- strikes ------------------------------------------------------------------

// The ascent and descent of the cell in font units: the face's Windows
// metrics when it has them, else its own.
static void CellUnits(FT_Face face, long* ascent, long* descent) {
    TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = face->ascender;
        *descent = -face->descender;
    }
}

// Font units to pixels at ppem, rounded to the nearest.
static long Scale(long units, INT ppem, long unitsPerEm) {
    long long v = (long long)units * ppem;
    return (long)(v >= 0 ? (v + unitsPerEm / 2) / unitsPerEm : -((-v + unitsPerEm / 2) / unitsPerEm));
}

static INT PixelsPerEm(FT_Face face, INT height) {
    long ppem;
    if (height < 0) {
        ppem = -(long)height;
    } else if (height == 0) {
        ppem = MulDiv(10, PlatformDpi(), 72);
    } else {
        long ascent, descent;
        CellUnits(face, &ascent, &descent);
        long cell = ascent + descent > 0 ? ascent + descent : face->units_per_EM;
        ppem = (long)(((long long)height * face->units_per_EM + cell / 2) / cell);
    }
    return (INT)(ppem < 1 ? 1 : ppem > MAX_PIXELS_PER_EM ? MAX_PIXELS_PER_EM : ppem);
}

static void FreeStrike(int slot) {
    StrikeEntry* e = g_strikes[slot];
    if (!e) return;
    for (GdiGlyph& g : e->strike.glyphs) free(g.bits);
    if (e->size) FT_Done_Size(e->size);
    free(e);
    g_strikes[slot] = 0;
}

// The metrics of a new strike, as GetTextMetrics reports them, and where
// its underline and strike-out lines go.
static void Measure(StrikeEntry* e) {
    FT_Face face = g_typefaces[e->typeface].face;
    TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    if (os2 && os2->version == 0xFFFF) os2 = 0;
    TT_HoriHeader* hhea = (TT_HoriHeader*)FT_Get_Sfnt_Table(face, FT_SFNT_HHEA);
    long upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    INT ppem = e->ppem;
    long ascent, descent;
    CellUnits(face, &ascent, &descent);
    TEXTMETRIC* tm = &e->strike.metrics;
    tm->tmAscent = (INT)Scale(ascent, ppem, upem);
    tm->tmDescent = (INT)Scale(descent, ppem, upem);
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = tm->tmHeight > ppem ? tm->tmHeight - ppem : 0;
    // The line gap the face asks for beyond its cell.
    long gap = hhea ? hhea->Line_Gap - ((ascent + descent) - (hhea->Ascender - hhea->Descender)) : 0;
    tm->tmExternalLeading = gap > 0 ? (INT)Scale(gap, ppem, upem) : 0;
    if (os2 && os2->xAvgCharWidth > 0)
        tm->tmAveCharWidth = (INT)Scale(os2->xAvgCharWidth, ppem, upem) + e->embolden;
    else
        tm->tmAveCharWidth = GdiStrikeGlyph(&e->strike, 'x')->advance;
    tm->tmMaxCharWidth = (INT)((face->size->metrics.max_advance + 63) >> 6) + e->embolden;
    if (e->embolden)
        tm->tmWeight = FW_BOLD;
    else if (os2 && os2->usWeightClass > 0)
        tm->tmWeight = (INT)os2->usWeightClass;
    else
        tm->tmWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
    tm->tmItalic = e->oblique || (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmBreakChar = 0x20;
    tm->tmPitchAndFamily = (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE;
    tm->tmCharSet = ANSI_CHARSET;
    tm->tmOverhang = 0; // synthetic bold widens the advances themselves
    tm->tmDigitizedAspectX = PlatformDpi();
    tm->tmDigitizedAspectY = PlatformDpi();

    // One row per twelve pixels of em, so lines thicken with the DPI.
    INT thickness = (INT)((ppem + 6) / 12);
    if (thickness < 1) thickness = 1;
    e->strike.lineThickness = thickness;
    // The underline is centred where the face puts it, below the baseline,
    // and kept inside the cell where the descent has room for it.
    long centre = Scale(-face->underline_position * 2L, ppem, upem); // half pixels below the baseline
    INT top = tm->tmAscent + (INT)((centre - thickness + 1) / 2);
    if (top + thickness > tm->tmHeight) top = tm->tmHeight - thickness;
    if (top < tm->tmAscent) top = tm->tmAscent;
    e->strike.underlineTop = top;
    long strikeUnits = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : upem * 22 / 100;
    e->strike.strikeOutTop = tm->tmAscent - (INT)Scale(strikeUnits, ppem, upem);
    const char* family = face->family_name ? face->family_name : "";
    strncpy(e->strike.family, family, LF_FACESIZE - 1);
    e->strike.family[LF_FACESIZE - 1] = 0;
}

// The cache's strike of a typeface at a size and style, made now when there
// is none; -1 when the cache is full of strikes in use or FreeType refuses.
static int StrikeFor(int typeface, INT ppem, INT embolden, int oblique) {
    int empty = -1, idle = -1;
    for (int i = 0; i < MAX_STRIKES; i++) {
        const StrikeEntry* e = g_strikes[i];
        if (!e) {
            if (empty < 0) empty = i;
            continue;
        }
        if (e->typeface == typeface && e->ppem == ppem && e->embolden == embolden && e->oblique == oblique) return i;
        if (e->users == 0 && idle < 0) idle = i;
    }
    int slot = empty >= 0 ? empty : idle;
    if (slot < 0) return -1;
    FreeStrike(slot);
    StrikeEntry* e = (StrikeEntry*)calloc(1, sizeof(StrikeEntry));
    if (!e) return -1;
    FT_Face face = g_typefaces[typeface].face;
    if (FT_New_Size(face, &e->size) != 0) {
        free(e);
        return -1;
    }
    if (FT_Activate_Size(e->size) != 0 || FT_Set_Pixel_Sizes(face, 0, (FT_UInt)ppem) != 0) {
        FT_Done_Size(e->size);
        free(e);
        return -1;
    }
    e->typeface = typeface;
    e->ppem = ppem;
    e->embolden = embolden;
    e->oblique = oblique;
    e->strike.slot = slot;
    g_strikes[slot] = e;
    Measure(e);
    return slot;
}

// The strike a LOGFONT draws with (its place in the cache), -1 when none.
static int Resolve(const LOGFONT* font) {
    int typeface = FindTypeface(font);
    if (typeface < 0) return -1;
    FT_Face face = g_typefaces[typeface].face;
    INT ppem = PixelsPerEm(face, font->lfHeight);
    INT embolden = 0;
    if (font->lfWeight >= FW_SEMIBOLD && !(face->style_flags & FT_STYLE_FLAG_BOLD))
        embolden = (INT)((ppem + 8) / 16 > 1 ? (ppem + 8) / 16 : 1);
    int oblique = font->lfItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    return StrikeFor(typeface, ppem, embolden, oblique);
}

// ---- glyphs -------------------------------------------------------------------

static void Render(StrikeEntry* e, BYTE code) {
    GdiGlyph* g = &e->strike.glyphs[code];
    g->ready = 1;
    if (code < 0x20) return; // control codes draw nothing and take no room
    FT_Face face = g_typefaces[e->typeface].face;
    if (FT_Activate_Size(e->size) != 0) return;
    FT_UInt index = FT_Get_Char_Index(face, PlatformUnicodeOfAnsi(code)); // 0 for none: the missing-glyph box
    // Hinted for monochrome: the outlines snap to whole pixels.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    // A TrueType face's instructions turn the rasterizer's dropout control
    // on; CFF and Type 1 outlines come with it off, and a stroke thinner
    // than a pixel that falls between pixel centres would vanish ("f"
    // without its bar). Those get the control TrueType faces ask for.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && (slot->outline.flags & FT_OUTLINE_IGNORE_DROPOUTS)) {
        slot->outline.flags &= ~FT_OUTLINE_IGNORE_DROPOUTS;
        slot->outline.flags |= FT_OUTLINE_SMART_DROPOUTS;
    }
    if (e->oblique && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000}; // x += 0.21 y: about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    g_rendered++;
    g->advance = (INT)((slot->advance.x + 32) >> 6) + e->embolden;
    const FT_Bitmap* b = &slot->bitmap;
    int mono = b->pixel_mode == FT_PIXEL_MODE_MONO;
    if ((!mono && b->pixel_mode != FT_PIXEL_MODE_GRAY) || b->width == 0 || b->rows == 0) return;
    // Synthetic bold smears each pixel over `embolden` more columns to its right.
    INT width = (INT)b->width + e->embolden, rows = (INT)b->rows, pitch = (INT)((width + 7) / 8);
    BYTE* bits = (BYTE*)calloc((size_t)rows * pitch, 1);
    if (!bits) return;
    const unsigned char* first = b->pitch < 0 ? b->buffer + (size_t)(rows - 1) * (size_t)(-b->pitch) : b->buffer;
    for (INT y = 0; y < rows; y++) {
        const unsigned char* src = first + (long)y * b->pitch;
        BYTE* out = bits + (size_t)y * pitch;
        for (INT x = 0; x < (INT)b->width; x++) {
            int on = mono ? (src[x >> 3] & (0x80 >> (x & 7))) != 0 : src[x] >= 128;
            if (!on) continue;
            for (INT k = x; k <= x + e->embolden; k++) out[k >> 3] |= (BYTE)(0x80 >> (k & 7));
        }
    }
    g->left = (INT)slot->bitmap_left;
    g->top = (INT)slot->bitmap_top;
    g->width = width;
    g->rows = rows;
    g->pitch = pitch;
    g->bits = bits;
}

const GdiGlyph* GdiStrikeGlyph(GdiStrike* strike, BYTE code) {
    GdiGlyph* g = &strike->glyphs[code];
    if (!g->ready) Render(g_strikes[strike->slot], code);
    return g;
}

// ---- font objects ---------------------------------------------------------------

void GdiFontInit(GdiObject* object, const LOGFONT* font) {
    object->font.logical = *font;
    object->font.logical.lfFaceName[LF_FACESIZE - 1] = 0;
    object->font.strike = 0;
}

GdiStrike* GdiFontStrike(HFONT font) {
    GdiObject* o = GdiObjectGetSelected(font, GDI_FONT);
    if (!o) return 0;
    if (o->font.strike == 0) {
        int slot = Resolve(&o->font.logical);
        if (slot < 0) return 0;
        g_strikes[slot]->users++;
        o->font.strike = slot + 1;
    }
    return &g_strikes[o->font.strike - 1]->strike;
}

void GdiFontRelease(GdiObject* object) {
    int slot = object->font.strike - 1;
    if (slot >= 0 && slot < MAX_STRIKES && g_strikes[slot] && g_strikes[slot]->users > 0) g_strikes[slot]->users--;
    object->font.strike = 0;
}

void GdiFontsReset() {
    for (int i = 0; i < MAX_STRIKES; i++) FreeStrike(i);
    for (int i = 0; i < g_typefaceCount; i++) {
        FT_Done_Face(g_typefaces[i].face);
        free(g_typefaces[i].path);
    }
    memset(g_typefaces, 0, sizeof g_typefaces);
    g_typefaceCount = 0;
    memset(g_matches, 0, sizeof g_matches);
    g_nextMatch = 0;
    if (g_freetype) FT_Done_FreeType(g_freetype);
    g_freetype = 0;
    if (g_fontconfig) FcConfigDestroy(g_fontconfig);
    g_fontconfig = 0;
    g_fontconfigTried = 0;
    g_rendered = 0;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font || !DisplayGet()) return 0;
    HGDIOBJ handle = GdiObjectAllocate(GDI_FONT);
    if (!handle) return 0;
    GdiFontInit(GdiObjectGet(handle, GDI_FONT), font);
    if (!GdiFontStrike(handle)) {
        GdiObjectFree(handle);
        return 0;
    }
    return handle;
}

HFONT CreateFont(INT height, INT width, INT escapement, INT orientation, INT weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                 LPCSTR faceName) {
    LOGFONT font;
    memset(&font, 0, sizeof font);
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfStrikeOut = strikeOut;
    font.lfCharSet = charSet;
    font.lfOutPrecision = outPrecision;
    font.lfClipPrecision = clipPrecision;
    font.lfQuality = quality;
    font.lfPitchAndFamily = pitchAndFamily;
    if (faceName) strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}
