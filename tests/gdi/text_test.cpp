// Fonts and text: faces found through fontconfig, monochrome glyphs in the
// text colour, measuring that matches drawing, DrawText's layout and
// prefixes, the screen's DPI, and the glyph cache.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gdi/gdi_fixture.h"
#include "platform/gdi/text.h"
#include "support/fonts.h"

namespace {

// The tests compare pixels with this value for equality at 4 and 8 bits as well as at 24, so it
// has to be a colour that the palette modes show exactly and not a near match.
const uint32_t kGrey = 0xC0C0C0; // what the screen is painted with before text is drawn
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kBlack = 0x000000;

// What fontconfig itself makes of a family: the system's answer that the
// fallback must agree with.
// With a configuration file, what fontconfig makes of it under that one.
std::string FontconfigFamily(const char* family, const std::string& file = "") {
    // A null configuration means fontconfig's current default one, which it loads on first use and
    // keeps. Only a configuration created here is destroyed at the end.
    FcConfig* config = 0;
    if (!file.empty()) {
        config = FcConfigCreate();
        // Parsing with FcTrue makes a missing file a failure, and FcConfigBuildFonts then scans
        // the font directories the file names. Either failure returns an empty string, which no
        // expected family equals.
        if (!FcConfigParseAndLoad(config, (const FcChar8*)file.c_str(), FcTrue) || !FcConfigBuildFonts(config)) {
            FcConfigDestroy(config);
            return "";
        }
    }
    // The name is read in fontconfig's pattern syntax, where a hyphen ends the family and starts a
    // size, so a hyphen meant literally has to be escaped with a backslash.
    FcPattern* pattern = FcNameParse((const FcChar8*)family);
    // Both substitutions have to come before FcFontMatch: the first applies the configuration's
    // aliases to the pattern, the second fills in what is still unset. Without the first, the
    // alias rules the tests write would have no say in the match.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string name;
    FcChar8* value = 0;
    // The string still belongs to the matched pattern, so it is copied into name before the
    // pattern is destroyed. With no match or no family, name stays empty.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) name = (const char*)value;
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (config) FcConfigDestroy(config);
    return name;
}

// Lists fonts instead of matching them: FcFontMatch answers with the nearest face even for an
// unknown family, while FcFontList returns only faces that carry the family asked for, and an
// empty set when there are none.
bool Installed(const char* family) {
    // The argument lists of both build functions end at a null pointer. The cast matters because a
    // bare 0 in a variable argument list is passed as an int, which may be narrower than a
    // pointer.
    FcPattern* pattern = FcPatternBuild(0, FC_FAMILY, FcTypeString, family, (char*)0);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, (char*)0);
    FcFontSet* set = FcFontList(0, pattern, objects);
    bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// Bounds of a set of pixels, with right and bottom one past the last pixel. The starting values
// are inverted so that the first pixel replaces all four: a single pixel at (5, 7) gives 5, 7, 6,
// 8. A box that took in no pixel keeps right at -1 and left at 32767, which is what Empty tests.
struct Box {
    INT left = 32767, top = 32767, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
};

// Starts each test on a grey screen and owns at most one font, which Use replaces and TearDown
// deletes. Restart brings up a new screen and a new device context without painting or selecting a
// font, so a test that restarts has to call Paint, Use and SetBkMode again as it needs them.
class TextTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        Paint(kGrey);
    }
    // The stock font goes back into the device context first, because a font deleted while
    // selected stays alive until it is deselected. The base class comes last, since it releases
    // the dc this still needs.
    void TearDown() override {
        if (dc && font) SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (font) DeleteObject(font);
        font = 0;
        GdiTest::TearDown();
    }
    void Paint(uint32_t xrgb) {
        // RGB takes red first, so the XRGB value is taken apart from the top byte down: 0x0C2238
        // becomes RGB(0x0C, 0x22, 0x38). The brush is only passed to FillRect and never selected,
        // so it can be deleted right after the fill.
        HBRUSH b = CreateSolidBrush(RGB(xrgb >> 16, (xrgb >> 8) & 0xFF, xrgb & 0xFF));
        Display* d = DisplayGet();
        RECT all = {0, 0, d->width, d->height};
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    // A font of `points` at the screen's DPI, selected into dc.
    HFONT Use(const char* face, int points = 8, INT weight = FW_NORMAL, BYTE underline = 0) {
        // The previous font is deselected before it is deleted, so that it really goes and does
        // not linger as the selected object.
        if (font) {
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DeleteObject(font);
        }
        // A negative height asks for the character height without the internal leading; a positive
        // one would mean the whole cell. 8 points at 96 DPI are 8 * 96 / 72 = 10.67 pixels,
        // rounded to 11 and passed as -11.
        INT height = (INT)-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
        font = CreateFont(height, 0, 0, 0, weight, 0, underline, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
        // When no font can be made, the member is 0, the dc keeps the stock font, and the 0
        // returned is what callers check.
        if (font) SelectObject(dc, font);
        return font;
    }
    // Gives the name of the face that was actually found, not the one asked for. The buffer starts
    // as an empty string, so where there is no face the result is "".
    std::string Face() {
        char name[LF_FACESIZE] = "";
        GetTextFace(dc, sizeof name, name);
        return name;
    }
    TEXTMETRIC Metrics() {
        TEXTMETRIC tm = {};
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(GetTextMetrics(dc, &tm));
        return tm;
    }
    // The low word of the extent is the width, the high word the height. An ampersand is measured
    // here like any other character, so callers compare prefixed text with its bare form: "&Waves"
    // under DrawText against Width("Waves").
    INT Width(const char* text) { return (INT)LOWORD(GetTextExtent(dc, text, (INT)strlen(text))); }
    // The pixels that are not `except`, and their bounding box.
    int Differing(uint32_t except, Box* box = nullptr) {
        // Scans the whole screen in displayed colours, so it works alike in palette and
        // true-colour modes. With except set to the painted background, the count is the ink drawn
        // since the last Paint, wherever it landed, which also exposes stray pixels outside the
        // expected place.
        Display* d = DisplayGet();
        Box b;
        int n = 0;
        for (INT y = 0; y < d->height; y++)
            for (INT x = 0; x < d->width; x++) {
                if (DisplayPixel(x, y) == except) continue;
                n++;
                if (x < b.left) b.left = x;
                if (y < b.top) b.top = y;
                if (x + 1 > b.right) b.right = x + 1;
                if (y + 1 > b.bottom) b.bottom = y + 1;
            }
        // With nothing differing, the caller gets the inverted starting box, not a box of zeros;
        // callers that go on to use the edges need some ink first.
        if (box) *box = b;
        return n;
    }
    // The colours of a rectangle of the screen, row by row.
    std::vector<uint32_t> Pixels(INT left, INT top, INT right, INT bottom) {
        // The pixel at (x, y) ends up at (y - top) * (right - left) + (x - left). Two rectangles
        // of equal size can thus be compared as vectors even when they lie at different places on
        // the screen.
        std::vector<uint32_t> v;
        for (INT y = top; y < bottom; y++)
            for (INT x = left; x < right; x++) v.push_back(DisplayPixel(x, y));
        return v;
    }

    // Nonzero means that the fixture still has to delete it. A test that deletes the font itself,
    // or loses it with the old platform, sets this to 0.
    HFONT font = 0;
};

// ---- faces --------------------------------------------------------------------

TEST_F(TextTest, DialogFacesAskForHelveticasMetricsAndOtherNamesFallBackToTheSansFace) {
    std::string sans = FontconfigFamily("sans-serif");
    ASSERT_FALSE(sans.empty()) << "fontconfig knows no sans-serif face";
    // Liberation Sans has Helvetica's metrics; without it the sans face stands in.
    std::string helvetica = Installed("Liberation Sans") ? "Liberation Sans" : sans;
    FcFini(); // the default configuration of these questions; the GDI loads one of its own
    // An empty name is treated like the dialog names, not like an unknown one, and "helv" shows
    // that case does not matter. An installed family asked for by its own name is found as itself.
    const struct {
        const char* asked;
        std::string found;
    } cases[] = {
        {"MS Sans Serif", helvetica},   {"Helv", helvetica}, {"helv", helvetica},
        {"No Such Face At All", sans},  {"", helvetica},     {"DejaVu Serif", "DejaVu Serif"},
        {"Liberation Sans", helvetica},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Use(c.asked), 0) << c.asked;
        EXPECT_EQ(Face(), c.found) << c.asked;
    }
    // The stock font shares the dialogs' face and differs in weight, so selecting it must give the
    // same name as "MS Sans Serif" did.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(Face(), helvetica);
    EXPECT_GE(Metrics().tmWeight, FW_SEMIBOLD); // the system font is bold
}

TEST_F(TextTest, WithoutAnyLoadableFaceThereIsNoFontAndNoText) {
    // A configuration that names no font directory leaves fontconfig without a single face. Every
    // text call must then answer with its failure value: 0, FALSE or an empty name.
    std::string config = profileDir + "/no-fonts.conf";
    WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    // The variable is set before the restart, because the new platform is the one that has to find
    // its faces under this configuration.
    Restart(640, 480, DISPLAY_MODE_8);
    EXPECT_EQ(Use("MS Sans Serif"), 0);
    EXPECT_EQ(CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "No Such Face"), 0);
    EXPECT_FALSE(TextOut(dc, 0, 0, "Setup", 5));
    EXPECT_EQ(GetTextExtent(dc, "Setup", 5), 0u);
    RECT r = {0, 0, 100, 20};
    EXPECT_EQ(DrawText(dc, "Setup", -1, &r, DT_SINGLELINE), 0);
    EXPECT_EQ(FontDialogBaseUnits(GetStockObject(SYSTEM_FONT)), 0u);
    EXPECT_EQ(Face(), "");
    // A display started afresh looks again.
    setenv("FONTCONFIG_FILE", TestFontconfig().c_str(), 1);
    Restart(640, 480, DISPLAY_MODE_8);
    EXPECT_NE(Use("MS Sans Serif"), 0);
    EXPECT_GT(Width("Setup"), 0);
}

// The dialog font's glyphs of a text, as the screen shows them.
struct DialogText {
    // Name and pixels are kept together because the name alone would not show a change in hinting
    // or in the weight of the file chosen.
    std::string face;
    std::vector<uint32_t> pixels;
};

// Other faces installed beside Liberation Sans, and aliases that send
// "Helvetica", "MS Sans Serif", the sans face and even "Liberation Sans" to
// them, change neither the dialogs' face nor a pixel of their text; a
// desktop without Liberation Sans or Arimo gets fontconfig's sans face.
TEST_F(TextTest, TheDialogFaceIsTheSameWhateverElseIsInstalled) {
    // Goes through the same steps before and after a restart, so that only the choice of font
    // could make the pixels differ. TextOut starts at (2, 2) and the copy covers 400 by 20 pixels
    // from the corner, which takes in the start of the line and the margin around it.
    auto shoot = [&](const char* face, INT weight) {
        Paint(kGrey);
        EXPECT_NE(Use(face, 8, weight), 0) << face;
        SetBkMode(dc, TRANSPARENT);
        const char* text = "Number of Waves  Shifted  turn off  Password Options";
        TextOut(dc, 2, 2, text, (INT)strlen(text));
        return DialogText{Face(), Pixels(0, 0, 400, 20)};
    };
    // Taken under the fixture's own font configuration, before anything else is installed. Regular
    // and bold are both among the shots, because a competing family could win for one weight only.
    std::vector<DialogText> before = {shoot("MS Sans Serif", FW_BOLD), shoot("Helv", FW_NORMAL), shoot("", FW_BOLD)};
    EXPECT_EQ(before[0].face, "Liberation Sans");

    std::string competing = profileDir + "/competing";
    ASSERT_TRUE(WriteCompetingFontconfig(competing, CompetingFaces(), CompetingFontRules()))
        << "URW's faces are missing: bash scripts/deps.sh test";
    // fontconfig itself now answers Nimbus Sans for all of these
    for (const char* family : {"Helvetica", "MS Sans Serif", "sans\\-serif"})
        EXPECT_EQ(FontconfigFamily(family, competing + "/fonts.conf"), "Nimbus Sans") << family;
    // Checks that the competing rules really bite: fontconfig now sends even an exact request for
    // Liberation Sans elsewhere. Without this, the comparison below could pass simply because the
    // rules had no effect.
    EXPECT_EQ(FontconfigFamily("Liberation Sans", competing + "/fonts.conf"), "DejaVu Sans");
    setenv("FONTCONFIG_FILE", (competing + "/fonts.conf").c_str(), 1);
    Restart(640, 480, DISPLAY_MODE_8);
    std::vector<DialogText> after = {shoot("MS Sans Serif", FW_BOLD), shoot("Helv", FW_NORMAL), shoot("", FW_BOLD)};
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(after[i].face, before[i].face) << i;
        EXPECT_TRUE(after[i].pixels == before[i].pixels) << "the dialog text of case " << i << " changed";
    }

    // Without Liberation Sans and Arimo: the sans face, not Helvetica's alias.
    std::string bare = profileDir + "/bare";
    // Helvetica is tied to Nimbus Sans and sans-serif to DejaVu Sans, and both faces are
    // installed. The face that comes back therefore tells which of the two routes the fallback
    // took.
    ASSERT_TRUE(WriteCompetingFontconfig(
        bare,
        {{UrwFace("NimbusSans-Bold.otf"), "NimbusSans-Bold.otf"},
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
        "  <alias binding=\"same\"><family>Helvetica</family><prefer><family>Nimbus Sans</family></prefer></alias>\n"
        "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n",
        false));
    setenv("FONTCONFIG_FILE", (bare + "/fonts.conf").c_str(), 1);
    Restart(640, 480, DISPLAY_MODE_8);
    EXPECT_EQ(shoot("MS Sans Serif", FW_BOLD).face, "DejaVu Sans");
    // Environment variables outlive the test, so the shared font configuration is put back for the
    // tests that follow in this process.
    setenv("FONTCONFIG_FILE", TestFontconfig().c_str(), 1);
}

// The monochrome glyphs of the dialogs' size keep every stroke, in TrueType
// faces (Liberation Sans, DejaVu Sans) and in a CFF one (Nimbus Sans):
// each bar, stem and bowl below is there at 8 points and 96 DPI.
TEST_F(TextTest, MonochromeGlyphsAtEightPointsKeepTheirThinStrokes) {
    std::string competing = profileDir + "/competing";
    // The rules are empty this time, so no alias stands between a family's name and its face, and
    // each of the three families can be asked for directly. The check on Face below confirms it.
    ASSERT_TRUE(WriteCompetingFontconfig(competing, CompetingFaces(), ""))
        << "URW's faces are missing: bash scripts/deps.sh test";
    setenv("FONTCONFIG_FILE", (competing + "/fonts.conf").c_str(), 1);
    Restart(640, 480, DISPLAY_MODE_8);
    // bars: rows lit across most of the ink; stems: every row of the ink
    // lit; bowls: every row of the ink lit in both its halves.
    enum Stroke { BAR, TWO_BARS, STEM, BOWL };
    const struct {
        char glyph;
        Stroke stroke;
    } glyphs[] = {{'f', BAR},  {'t', BAR},  {'e', BAR},  {'H', BAR},  {'A', BAR},  {'F', TWO_BARS}, {'=', TWO_BARS},
                  {'l', STEM}, {'I', STEM}, {'|', STEM}, {'o', BOWL}, {'O', BOWL}, {'0', BOWL}};
    for (const char* face : {"Liberation Sans", "DejaVu Sans", "Nimbus Sans"})
        for (INT weight : {FW_NORMAL, FW_BOLD}) {
            ASSERT_NE(Use(face, 8, weight), 0);
            ASSERT_EQ(Face(), face);
            for (const auto& g : glyphs) {
                Paint(kGrey);
                SetBkMode(dc, TRANSPARENT);
                TextOut(dc, 10, 10, &g.glyph, 1);
                Box box;
                ASSERT_GT(Differing(kGrey, &box), 0) << face << " " << g.glyph;
                // This is the width of the ink, not of the character cell, so blank space at the
                // sides does not weaken the test for a bar.
                INT width = box.right - box.left;
                int bars = 0, previousWide = 0, stemRows = 0, bowlRows = 0;
                for (INT y = box.top; y < box.bottom; y++) {
                    // The halves split at width / 2, rounded down: with ink 5 pixels wide, columns
                    // 0 and 1 are left and columns 2 to 4 are right.
                    INT lit = 0, left = 0, right = 0;
                    for (INT x = box.left; x < box.right; x++) {
                        if (DisplayPixel(x, y) == kGrey) continue;
                        lit++;
                        (x - box.left < width / 2 ? left : right)++;
                    }
                    // A row is part of a bar when at least 60 percent of the ink's width is lit,
                    // and no fewer than 3 pixels. For ink 6 wide, 4 lit pixels pass (40 >= 36) and
                    // 3 do not (30). For ink 3 wide, 2 would pass the percentage (20 >= 18), but
                    // the minimum of 3 refuses them.
                    int wide = lit * 10 >= width * 6 && lit >= 3;
                    // Only the first row of a run of wide rows counts, so a bar two pixels thick
                    // is one bar. The two bars of "F" or "=" need a narrower row between them to
                    // count as two.
                    bars += wide && !previousWide;
                    previousWide = wide;
                    // The box's top and bottom rows contain ink by definition, so a row without
                    // any is a gap inside the stem.
                    stemRows += lit > 0;
                    // The arcs at the top and bottom of a bowl cross the middle and light both
                    // halves too, so an intact bowl counts on every row. A break in either side
                    // loses that row.
                    bowlRows += left > 0 && right > 0;
                }
                std::string what = std::string(face) + (weight == FW_BOLD ? " bold '" : " '") + g.glyph + "'";
                INT rows = box.bottom - box.top;
                switch (g.stroke) {
                case BAR: EXPECT_GE(bars, 1) << what << " lost its bar"; break;
                case TWO_BARS: EXPECT_GE(bars, 2) << what << " lost a bar"; break;
                case STEM: EXPECT_EQ(stemRows, rows) << what << " has a gap in its stem"; break;
                case BOWL: EXPECT_EQ(bowlRows, rows) << what << " has a gap in its bowl"; break;
                }
            }
        }
    setenv("FONTCONFIG_FILE", TestFontconfig().c_str(), 1);
}

// Text is Windows-1252: the codes 0x80 to 0x9F draw the characters the code
// page gives them (the euro sign, the curly quotes, ...), each its own
// glyph, and the five codes that stand for nothing draw the face's
// missing-glyph box, all alike.
TEST_F(TextTest, TheCodesOfWindows1252DrawTheirOwnCharacters) {
    ASSERT_NE(Use("MS Sans Serif"), 0);
    // Draws one character at a fixed place on fresh grey, so two results are equal exactly when
    // the glyphs look the same. The length is passed as 1 because c has no terminator.
    auto glyph = [&](BYTE code) {
        Paint(kGrey);
        SetBkMode(dc, TRANSPARENT);
        char c = (char)code;
        TextOut(dc, 4, 4, &c, 1);
        return Pixels(0, 0, 24, 24);
    };
    // 0x81 is one of the five codes Windows-1252 leaves unassigned. Its picture is the reference:
    // the other four must equal it and the assigned codes must not.
    std::vector<uint32_t> missing = glyph(0x81);
    for (BYTE none : {0x8D, 0x8F, 0x90, 0x9D}) EXPECT_TRUE(glyph(none) == missing) << (int)none;
    std::vector<std::vector<uint32_t>> seen;
    for (BYTE code : {0x80, 0x84, 0x8A, 0x93, 0x94, 0x99, 0x9F, 0xE9, 0xFC, 0xDF}) {
        std::vector<uint32_t> g = glyph(code);
        EXPECT_FALSE(g == missing) << std::hex << (int)code << " draws the missing-glyph box";
        // Each glyph is compared with all those before it, so every pair is covered, among them
        // the near twins 0x93 and 0x94, the opening and closing curly quotes.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), g), seen.end()) << std::hex << (int)code << " drawn like another";
        seen.push_back(g);
    }
}

TEST_F(TextTest, MetricsDescribeTheCell) {
    ASSERT_NE(Use("MS Sans Serif", 8), 0);
    TEXTMETRIC tm = Metrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // 8 * 96 / 72 = 10.67, rounded to 11. The height was requested as a negative number, so it
    // excludes the internal leading, which has to be subtracted from the cell here.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, MulDiv(8, 96, 72)); // the character height asked for
    EXPECT_GT(tm.tmDescent, 0);
    EXPECT_GE(tm.tmExternalLeading, 0);
    EXPECT_GT(tm.tmAveCharWidth, 2);
    EXPECT_LE(tm.tmAveCharWidth, tm.tmMaxCharWidth);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmItalic, 0);
    EXPECT_EQ(tm.tmUnderlined, 0);
    EXPECT_EQ(tm.tmDigitizedAspectY, 96);
    EXPECT_EQ(HIWORD(GetTextExtent(dc, "x", 1)), tm.tmHeight);
    INT regular = Width("Setup");
    // A positive height asks for the whole cell.
    HFONT cell = CreateFont(tm.tmHeight, 0, 0, 0, FW_BOLD, 1, 1, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    ASSERT_NE(cell, 0);
    SelectObject(dc, cell);
    TEXTMETRIC bold = Metrics();
    EXPECT_EQ(bold.tmHeight, tm.tmHeight);
    EXPECT_GE(bold.tmWeight, FW_SEMIBOLD);
    EXPECT_EQ(bold.tmItalic, 1);
    EXPECT_EQ(bold.tmUnderlined, 1);
    EXPECT_GE(Width("Setup"), regular); // bold is no narrower
    // The fixture's font is selected again first, so that DeleteObject destroys the other font at
    // once instead of leaving it selected in dc.
    SelectObject(dc, font);
    EXPECT_TRUE(DeleteObject(cell));
}

// ---- drawing ------------------------------------------------------------------

struct InkCase {
    int mode;
    bool saverPalette;
    COLORREF text;
    uint32_t shown; // XRGB
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as InkCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const InkCase& c, std::ostream* os) {
    *os << c.mode << " bits, " << (c.saverPalette ? "palette index" : "RGB") << " text";
}

// The fixture starts in its usual mode, and the test then restarts in the mode of its parameter.
class TextInk : public TextTest, public ::testing::WithParamInterface<InkCase> {};

TEST_P(TextInk, GlyphPixelsAreTheTextColourOrTheUntouchedBackground) {
    const InkCase& c = GetParam();
    Restart(320, 80, c.mode);
    // The palette is selected and realised before any text is drawn, because PALETTEINDEX(100)
    // names an entry of the palette selected in the dc.
    if (c.saverPalette) UseSaverPalette();
    Paint(kGrey);
    ASSERT_NE(Use("MS Sans Serif"), 0);
    SetTextColor(dc, c.text);
    SetBkMode(dc, TRANSPARENT);
    const char* text = "Moiray Setup: Waves & Delay, 0123456789";
    ASSERT_TRUE(TextOut(dc, 5, 5, text, (INT)strlen(text)));
    int ink = 0;
    for (INT y = 0; y < 80; y++)
        for (INT x = 0; x < 320; x++) {
            uint32_t p = DisplayPixel(x, y);
            // Any third value means blended edges or a colour mapped to a neighbour. ASSERT stops
            // at the first bad pixel instead of reporting thousands.
            ASSERT_TRUE(p == kGrey || p == c.shown) << std::hex << p << " at " << std::dec << x << "," << y;
            ink += p == c.shown;
        }
    // Guards against a blank screen, which would pass the loop above without a single text pixel.
    EXPECT_GT(ink, 100);
    if (c.saverPalette && c.mode == 8) {
        // palette-index text stores the entry's system index, so it follows animation
        Box box;
        Differing(kGrey, &box);
        // The system index of entry 100 is looked up, as realising a palette may place an entry at
        // another index. Comparing colours alone could not tell this index from another one with
        // the same colour.
        int system = PaletteSystemIndex(palette, 100);
        bool seen = false;
        for (INT y = box.top; y < box.bottom; y++)
            for (INT x = box.left; x < box.right; x++)
                if (DisplayPixel(x, y) != kGrey) seen = seen || IndexAt(x, y) == system;
        EXPECT_TRUE(seen);
    }
    // OPAQUE adds the background colour and still no third value.
    Paint(kGrey);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    TextOut(dc, 5, 5, text, (INT)strlen(text));
    for (INT y = 0; y < 80; y++)
        for (INT x = 0; x < 320; x++) {
            uint32_t p = DisplayPixel(x, y);
            ASSERT_TRUE(p == kGrey || p == kWhite || p == c.shown) << std::hex << p;
        }
}

// Entry 100 of the fixture's palette is red 100, green 255 - 100 = 155 and blue 37, which is
// 0x649B25. RGB(12, 34, 56) is 0x0C2238. The 4-bit case uses dark blue, one of the sixteen
// standard colours, so it too can be expected exactly.
INSTANTIATE_TEST_SUITE_P(Modes, TextInk,
                         ::testing::Values(InkCase{8, false, RGB(0, 0, 128), 0x000080},
                                           InkCase{8, true, PALETTEINDEX(100), 0x649B25},
                                           InkCase{24, false, RGB(12, 34, 56), 0x0C2238},
                                           InkCase{24, true, PALETTEINDEX(100), 0x649B25},
                                           InkCase{4, false, RGB(0, 0, 128), 0x000080}));

TEST_F(TextTest, ExtentGrowsWithTheTextAndIsWhatTextOutCovers) {
    ASSERT_NE(Use("MS Sans Serif"), 0);
    INT height = Metrics().tmHeight;
    // Empty text has no width but still the full height of the cell.
    EXPECT_EQ(GetTextExtent(dc, "", 0), (DWORD)MAKELONG(0, height));
    const char* text = "Moiray Setup 1.0";
    INT previous = 0;
    for (int n = 1; n <= (int)strlen(text); n++) {
        DWORD extent = GetTextExtent(dc, text, n);
        EXPECT_EQ(HIWORD(extent), height);
        EXPECT_GT(LOWORD(extent), previous) << n;
        // no kerning: the extent of a text is the sum of its characters'
        EXPECT_EQ(LOWORD(extent), previous + LOWORD(GetTextExtent(dc, text + n - 1, 1))) << n;
        previous = LOWORD(extent);
    }
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    ASSERT_TRUE(TextOut(dc, 20, 30, text, (INT)strlen(text)));
    Box box;
    Differing(kGrey, &box);
    // An opaque background fills the whole cell, blank columns included, so the painted box must
    // equal the extent on all four sides.
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 30);
    EXPECT_EQ(box.right, 20 + previous);
    EXPECT_EQ(box.bottom, 30 + height);
    // Transparent text stays inside the same cell.
    Paint(kGrey);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 20, 30, text, (INT)strlen(text));
    Differing(kGrey, &box);
    EXPECT_GE(box.left, 20);
    EXPECT_GE(box.top, 30);
    EXPECT_LE(box.right, 20 + previous);
    EXPECT_LE(box.bottom, 30 + height);
    // Transparent text shows only ink, so blank columns at the sides of the first and last glyph
    // may make it narrower than the extent, here by at most 3 pixels.
    EXPECT_GT(box.right - box.left, previous - 4);
}

TEST_F(TextTest, TextIsClippedToTheScreenAndToWindows) {
    ASSERT_NE(Use("MS Sans Serif", 24), 0);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    INT height = Metrics().tmHeight;
    EXPECT_TRUE(TextOut(dc, -30, -10, "Moiray", 6));
    EXPECT_TRUE(TextOut(dc, 600, 470, "Moiray", 6));
    // A text wholly off the screen still succeeds and simply draws nothing.
    EXPECT_TRUE(TextOut(dc, 32000, 32000, "Moiray", 6));
    Box box;
    Differing(kGrey, &box);
    // One box covers both visible texts: the first touches the left and top edges, the second the
    // right and bottom edges of the 640 by 480 screen.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 640);
    EXPECT_EQ(box.bottom, 480);
    // The cell starts at row -10, so its last row is -10 + height - 1 = height - 11.
    EXPECT_EQ(DisplayPixel(0, height - 11), kWhite); // the last row of the first text's cell
    // A window's dc draws from its client area's corner and only inside it.
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "TextTestWindow";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("TextTestWindow", "", WS_POPUP | WS_VISIBLE, 100, 100, 60, 20, 0, 0, instance, nullptr);
    ASSERT_NE(w, 0);
    // Painted after the window is created, so that whatever its creation drew is covered and only
    // the text below differs from grey.
    Paint(kGrey);
    HDC wdc = GetDC(w);
    // The window's dc is separate from the screen's and starts with its own defaults, so the font
    // has to be selected again. Its opaque white background is such a default too. The old font
    // goes back before the dc is released.
    HGDIOBJ old = SelectObject(wdc, font);
    EXPECT_TRUE(TextOut(wdc, 10, 5, "Moiray Setup", 12));
    Differing(kGrey, &box);
    // The popup has no frame, so its client area is the window: 100 to 160 across and 100 to 120
    // down. Text at (10, 5) starts at (110, 105), and its cell, over 30 pixels high at 24 points,
    // is cut off at the right and bottom edges.
    EXPECT_EQ(box.left, 110);
    EXPECT_EQ(box.top, 105);
    EXPECT_EQ(box.right, 160);
    EXPECT_EQ(box.bottom, 120);
    SelectObject(wdc, old);
    ReleaseDC(w, wdc);
    DestroyWindow(w);
}

// ---- DrawText -----------------------------------------------------------------

struct AlignCase {
    UINT format;
    int column; // 0 left, 1 centre, 2 right
    int row;    // 0 top, 1 centre, 2 bottom
};

void PrintTo(const AlignCase& c, std::ostream* os) {
    const char* columns[3] = {"left", "centre", "right"};
    const char* rows[3] = {"top", "centre", "bottom"};
    *os << columns[c.column] << " " << rows[c.row];
}

class TextAlign : public TextTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlign, SingleLinesSitWhereTheFormatSays) {
    ASSERT_NE(Use("MS Sans Serif"), 0);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    INT w = Width("Setup"), h = Metrics().tmHeight;
    // The rectangle is 301 by 61 pixels, odd both ways, so an even text size leaves an odd
    // remainder and the rounding of the centre shows. For a width of 30 the left edge is (50 + 351
    // - 30) / 2 = 185, rounded down from 185.5.
    RECT r = {50, 40, 351, 101};
    EXPECT_EQ(DrawText(dc, "Setup", -1, &r, GetParam().format | DT_SINGLELINE), h);
    INT left[3] = {50, (INT)((50 + 351 - w) / 2), (INT)(351 - w)};
    INT top[3] = {40, (INT)((40 + 101 - h) / 2), (INT)(101 - h)};
    Box box;
    // With an opaque background the box is the text's cell and not just its ink, so it can be
    // compared exactly with the computed position.
    Differing(kGrey, &box);
    EXPECT_EQ(box.left, left[GetParam().column]);
    EXPECT_EQ(box.right, left[GetParam().column] + w);
    EXPECT_EQ(box.top, top[GetParam().row]);
    EXPECT_EQ(box.bottom, top[GetParam().row] + h);
}

INSTANTIATE_TEST_SUITE_P(Formats, TextAlign,
                         ::testing::Values(AlignCase{DT_LEFT | DT_TOP, 0, 0}, AlignCase{DT_CENTER | DT_TOP, 1, 0},
                                           AlignCase{DT_RIGHT | DT_TOP, 2, 0}, AlignCase{DT_LEFT | DT_VCENTER, 0, 1},
                                           AlignCase{DT_CENTER | DT_VCENTER, 1, 1},
                                           AlignCase{DT_RIGHT | DT_VCENTER, 2, 1}, AlignCase{DT_LEFT | DT_BOTTOM, 0, 2},
                                           AlignCase{DT_CENTER | DT_BOTTOM, 1, 2},
                                           AlignCase{DT_RIGHT | DT_BOTTOM, 2, 2}));

TEST_F(TextTest, WordBreakGivesMoreLinesInANarrowerRectangle) {
    ASSERT_NE(Use("MS Sans Serif"), 0);
    INT h = Metrics().tmHeight;
    const char* text = "The password you typed is not correct. Type it again, carefully.";
    INT whole = Width(text), widest = 0; // of the words
    for (const char* word :
         {"The", "password", "you", "typed", "is", "not", "correct.", "Type", "it", "again,", "carefully."})
        widest = std::max(widest, Width(word));
    // rowChanges is compared again after all the measuring. It would catch drawing that happens to
    // leave the pixels grey, which the count of differing pixels cannot.
    uint32_t changes = DisplayGet()->rowChanges;
    // Measures at a given width and turns the height into a number of lines. The rectangle starts
    // only 10 high because DT_CALCRECT replaces the bottom with the measured one. The width must
    // not be below the widest word, since a longer word would push the right edge out.
    auto lines = [&](INT width) {
        RECT r = {10, 20, (INT)(10 + width), 30};
        INT height = DrawText(dc, text, -1, &r, DT_WORDBREAK | DT_CALCRECT);
        EXPECT_EQ(height % h, 0);
        EXPECT_EQ(r.bottom - r.top, height);
        EXPECT_EQ(r.left, 10);
        EXPECT_LE(r.right, 10 + width) << width; // every word fits
        return height / h;
    };
    EXPECT_EQ(lines(whole + 10), 1);
    EXPECT_EQ(lines(whole), 1);
    // One pixel less than the text needs is enough to force a break, so the fit is inclusive: a
    // line exactly as wide as the rectangle stays whole.
    EXPECT_EQ(lines(whole - 1), 2);
    EXPECT_GT(lines(120), lines(whole - 1));
    EXPECT_GT(lines(widest), lines(120));
    // Narrows the rectangle in steps of 7 and expects the number of lines never to fall. The
    // condition looks at width - 7, the narrower of the two widths measured, so every word still
    // fits.
    for (INT width = whole; width - 7 >= widest; width -= 7) EXPECT_GE(lines(width - 7), lines(width)) << width;
    EXPECT_EQ(DisplayGet()->rowChanges, changes); // DT_CALCRECT draws nothing
    EXPECT_EQ(Differing(kGrey), 0);
    RECT one = {10, 20, (INT)(10 + whole + 10), 30};
    DrawText(dc, text, -1, &one, DT_WORDBREAK | DT_CALCRECT);
    // The right edge comes back as the widest line's, not the one passed in: the 10 spare pixels
    // are gone.
    EXPECT_EQ(one.right, 10 + whole);
    EXPECT_EQ(one.bottom, 20 + h);

    // What DrawText draws fills exactly the rectangle DT_CALCRECT gave.
    RECT calc = {10, 20, 130, 400};
    DrawText(dc, text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    RECT draw = {10, 20, 130, 400};
    EXPECT_EQ(DrawText(dc, text, -1, &draw, DT_WORDBREAK), calc.bottom - calc.top);
    Box box;
    Differing(kGrey, &box);
    // The opaque cells of all lines together reach as far right as the longest line, which is what
    // DT_CALCRECT stored as the right edge.
    EXPECT_EQ(box.left, calc.left);
    EXPECT_EQ(box.top, calc.top);
    EXPECT_EQ(box.right, calc.right);
    EXPECT_EQ(box.bottom, calc.bottom);
}

TEST_F(TextTest, LineBreaksAndTheBlanksAtABreak) {
    ASSERT_NE(Use("MS Sans Serif"), 0);
    INT h = Metrics().tmHeight;
    const struct {
        const char* text;
        UINT format;
        INT width;            // of the rectangle; 0: wide
        const char* lines[3]; // as they are laid out
    } cases[] = {
        {"One\nTwo\nThree", DT_LEFT, 0, {"One", "Two", "Three"}},
        {"One\r\nTwo", DT_LEFT, 0, {"One", "Two"}},
        {"One\n\nThree", DT_LEFT, 0, {"One", "", "Three"}},
        {"One\n", DT_LEFT, 0, {"One"}},
        {"One\nTwo\nThree", DT_SINGLELINE, 0, {"OneTwoThree"}}, // no break, and no room for the breaks
        {"Waves Speed", DT_LEFT, 0, {"Waves Speed"}},
        {"Waves    Speed", DT_WORDBREAK, 60, {"Waves", "Speed"}}, // the blanks belong to neither line
        {"Waves\nSpeed Delay", DT_WORDBREAK, 0, {"Waves", "Speed Delay"}},
        {"Passwordprotected", DT_WORDBREAK, 10, {"Passwordprotected"}}, // too wide, but whole
        {"", DT_LEFT, 0, {}},
    };
    for (const auto& c : cases) {
        // The rectangle starts with no height, so the expected bottom comes from the measurement
        // alone.
        RECT r = {0, 0, c.width ? c.width : (INT)600, 0};
        INT height = DrawText(dc, c.text, -1, &r, c.format | DT_CALCRECT);
        int n = 0;
        INT widest = 0;
        for (const char* line : c.lines)
            if (line) {
                // Unused places in lines are null and are skipped, while "" is a real, empty line.
                // "One\n\nThree" therefore counts 3 lines, but "One\n" only 1, as a break at the
                // very end opens no further line.
                n++;
                widest = std::max(widest, Width(line));
            }
        EXPECT_EQ(height, n * h) << c.text;
        EXPECT_EQ(r.right, widest) << c.text;
    }
}

TEST_F(TextTest, AmpersandUnderlinesTheNextLetterAndTwoAreOne) {
    ASSERT_NE(Use("MS Sans Serif"), 0);
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm = Metrics();
    INT h = tm.tmHeight;
    RECT calc = {0, 0, 600, 0};
    DrawText(dc, "&Waves", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    // The prefix takes no room unless DT_NOPREFIX makes it an ordinary character.
    EXPECT_EQ(calc.right, Width("Waves"));
    calc = {0, 0, 600, 0};
    DrawText(dc, "&Waves", -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(calc.right, Width("&Waves"));

    // The two texts share their x position and lie 30 rows apart, so their copies can be compared
    // pixel by pixel and any difference is the underline.
    RECT a = {10, 10, 300, (INT)(10 + h)}, b = {10, 40, 300, (INT)(40 + h)};
    DrawText(dc, "&Waves", -1, &a, DT_SINGLELINE);
    DrawText(dc, "Waves", -1, &b, DT_SINGLELINE | DT_NOPREFIX);
    INT w = Width("Waves"), underW = Width("W");
    std::vector<uint32_t> marked = Pixels(10, 10, 10 + w, 10 + h), plain = Pixels(10, 40, 10 + w, 40 + h);
    int underline = 0;
    for (INT y = 0; y < h; y++)
        for (INT x = 0; x < w; x++) {
            uint32_t m = marked[(size_t)y * w + x], p = plain[(size_t)y * w + x];
            if (m == p) continue;
            // the only difference: black under the marked letter, below the baseline
            EXPECT_EQ(m, kBlack);
            EXPECT_GE(y, tm.tmAscent);
            EXPECT_LT(x, underW);
            underline++;
        }
    // The underline must span about the width of the "W" cell. One pixel less is accepted, and a
    // thicker line gives more.
    EXPECT_GE(underline, underW - 1);
    // Nothing of the underline outside the letters' cell.
    EXPECT_EQ(Pixels(10, 10 + h, 10 + w, 11 + h), std::vector<uint32_t>((size_t)w, kGrey));

    // "&&" is one "&", drawn as DT_NOPREFIX draws it.
    RECT c = {10, 70, 300, (INT)(70 + h)}, d = {10, 100, 300, (INT)(100 + h)};
    DrawText(dc, "A&&B", -1, &c, DT_SINGLELINE);
    DrawText(dc, "A&B", -1, &d, DT_SINGLELINE | DT_NOPREFIX);
    INT w2 = Width("A&B");
    // Four extra columns on the right would show a text that came out wider than "A&B".
    EXPECT_EQ(Pixels(10, 70, 10 + w2 + 4, 70 + h), Pixels(10, 100, 10 + w2 + 4, 100 + h));
    // Two blank rectangles would also be equal, so some ink is required.
    EXPECT_GT(Differing(kGrey), 0);
}

TEST_F(TextTest, DrawTextClipsToItsRectangleUnlessAskedNotTo) {
    ASSERT_NE(Use("MS Sans Serif", 14), 0);
    SetBkMode(dc, TRANSPARENT);
    // 30 by 8 pixels, too small both ways: at 14 points the characters alone are 14 * 96 / 72 =
    // 18.67, so 19 pixels high.
    RECT small = {100, 100, 130, 108};
    DrawText(dc, "Moiray Setup", -1, &small, DT_SINGLELINE);
    Box box;
    ASSERT_GT(Differing(kGrey, &box), 0);
    EXPECT_GE(box.left, 100);
    EXPECT_GE(box.top, 100);
    EXPECT_LE(box.right, 130);
    EXPECT_LE(box.bottom, 108);
    Paint(kGrey);
    DrawText(dc, "Moiray Setup", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    Differing(kGrey, &box);
    EXPECT_GT(box.right, 130);
    EXPECT_GT(box.bottom, 108);
}

TEST_F(TextTest, FontsUnderlineTheirWholeText) {
    ASSERT_NE(Use("MS Sans Serif", 8, FW_NORMAL, 1), 0);
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm = Metrics();
    EXPECT_EQ(tm.tmUnderlined, 1);
    INT w = Width("Moiray");
    TextOut(dc, 10, 10, "Moiray", 6);
    int fullRows = 0;
    // Only the rows below the baseline are searched, where an underline lies and where few letters
    // reach.
    for (INT y = 10 + tm.tmAscent; y < 10 + tm.tmHeight; y++) {
        int ink = 0;
        for (INT x = 10; x < 10 + w; x++) ink += DisplayPixel(x, y) == kBlack;
        // The row must be lit across the whole width, which a descender such as that of "y" cannot
        // do and an underline broken between letters would not.
        fullRows += ink == w;
    }
    EXPECT_GE(fullRows, 1);
}

// ---- colours and objects ----------------------------------------------------------

TEST_F(TextTest, ColoursAndModeKeepTheirValues) {
    // These three reads come before any setter, so they show the defaults of a fresh device
    // context.
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    // Setters return the previous value in the form it was given: the palette index comes back as
    // PALETTEINDEX(7), not as the colour it stands for.
    EXPECT_EQ(SetTextColor(dc, PALETTEINDEX(7)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), PALETTEINDEX(7));
    EXPECT_EQ(SetBkColor(dc, RGB(0, 0, 128)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 128));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // 3 is neither OPAQUE nor TRANSPARENT. The call returns 0 and leaves the mode alone, as the
    // next line checks.
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetTextColor(0, RGB(1, 1, 1)), 0u);
    EXPECT_EQ(SetBkMode(0, OPAQUE), 0);
    EXPECT_FALSE(TextOut(0, 0, 0, "x", 1));
    EXPECT_FALSE(TextOut(dc, 0, 0, "x", -1));
    EXPECT_FALSE(GetTextMetrics(dc, nullptr));
    // A new dc starts with the defaults again.
    HDC other = GetDC(0);
    EXPECT_EQ(GetBkMode(other), OPAQUE);
    EXPECT_EQ(GetTextColor(other), RGB(0, 0, 0));
    ReleaseDC(0, other);
}

TEST_F(TextTest, AFontDeletedWhileSelectedStaysUntilItIsDeselected) {
    HFONT f = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    ASSERT_NE(f, 0);
    HGDIOBJ stock = SelectObject(dc, f);
    EXPECT_EQ(stock, GetStockObject(SYSTEM_FONT));
    // Deleting a selected font succeeds, but the handle stays usable until the font is deselected.
    EXPECT_TRUE(DeleteObject(f));
    EXPECT_EQ(Metrics().tmHeight - Metrics().tmInternalLeading, 20); // still drawing with it
    EXPECT_TRUE(TextOut(dc, 0, 0, "Moiray", 6));
    // Still returns f as the previous object, and with this deselection the pending deletion takes
    // effect. From here on the handle is refused by both DeleteObject and SelectObject.
    EXPECT_EQ(SelectObject(dc, stock), f);
    EXPECT_FALSE(DeleteObject(f)); // gone now
    EXPECT_EQ(SelectObject(dc, f), 0);
    // Reports success without destroying anything; the text drawn next uses the same stock font.
    EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT))); // stock objects stay
    EXPECT_TRUE(TextOut(dc, 0, 0, "Moiray", 6));
}

TEST_F(TextTest, GlyphsAreRenderedOnceAndMeasuredAndDrawnFromTheCache) {
    ASSERT_NE(Use("MS Sans Serif"), 0);
    // Creating and selecting a font renders nothing; glyphs are made when a text first needs them.
    EXPECT_EQ(PlatformGlyphsRendered(), 0u);
    GetTextExtent(dc, "Hello", 5);
    // The second "l" comes from the cache. Measuring already renders, so the drawing calls after
    // this add nothing.
    EXPECT_EQ(PlatformGlyphsRendered(), 4u); // H, e, l, o
    TextOut(dc, 0, 0, "Hello", 5);
    RECT r = {0, 20, 200, 40};
    DrawText(dc, "Hello", -1, &r, DT_SINGLELINE | DT_CENTER);
    GetTextExtent(dc, "oleH", 4);
    EXPECT_EQ(PlatformGlyphsRendered(), 4u);
    TextOut(dc, 0, 0, "Hello World", 11);
    EXPECT_EQ(PlatformGlyphsRendered(), 8u); // and " ", W, r, d
    // Another font of the same face, size and style draws from the same glyphs...
    HFONT again = CreateFont(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, "Helv");
    // This font differs from the first in being underlined, yet the count stays at 8: the
    // underline is not part of a cached glyph.
    ASSERT_NE(again, 0);
    SelectObject(dc, again);
    TextOut(dc, 0, 0, "Hello World", 11);
    EXPECT_EQ(PlatformGlyphsRendered(), 8u);
    // ... and they outlive the fonts that used them.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(again);
    DeleteObject(font);
    font = 0;
    ASSERT_NE(Use("MS Sans Serif"), 0);
    GetTextExtent(dc, "World Hello", 11);
    EXPECT_EQ(PlatformGlyphsRendered(), 8u);
    // Another size is another strike.
    ASSERT_NE(Use("MS Sans Serif", 10), 0);
    // The same four letters have to be rendered again at 10 points, so the count goes from 8 to
    // 12.
    GetTextExtent(dc, "Hello", 5);
    EXPECT_EQ(PlatformGlyphsRendered(), 12u);
}

// ---- the screen's DPI -------------------------------------------------------------

TEST_F(TextTest, TwiceTheDpiDoublesThePixelSizesAndTheBaseUnits) {
    struct Sizes {
        INT em8, em9, height9, baseX, baseY, capital;
    };
    // The variable is set before the restart, as the DPI is settled when the platform starts, and
    // removed right after it so that it cannot reach another test. Returns the sizes measured at
    // that DPI.
    auto measure = [&](const char* dpi) {
        setenv("MOIRAY_DPI", dpi, 1);
        Restart(640, 480, DISPLAY_MODE_8);
        font = 0; // it went with the old display
        unsetenv("MOIRAY_DPI");
        Paint(kGrey);
        Sizes s = {};
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), atoi(dpi));
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), atoi(dpi));
        Use("MS Sans Serif", 8);
        s.em8 = Metrics().tmHeight - Metrics().tmInternalLeading;
        DWORD units = FontDialogBaseUnits(font);
        s.baseX = LOWORD(units);
        s.baseY = HIWORD(units);
        EXPECT_EQ(s.baseY, Metrics().tmHeight);
        Use("MS Sans Serif", 9);
        s.em9 = Metrics().tmHeight - Metrics().tmInternalLeading;
        s.height9 = Metrics().tmHeight;
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, 10, 10, "H", 1);
        Box box;
        Differing(kGrey, &box);
        // The height of the ink of "H", so the doubling is checked on drawn pixels and not only on
        // reported metrics.
        s.capital = box.bottom - box.top;
        return s;
    };
    Sizes normal = measure("96"), dense = measure("192");
    EXPECT_EQ(normal.em8, 11); // 8 points: 10.67 and 21.33 pixels, rounded
    EXPECT_EQ(dense.em8, 21);
    EXPECT_EQ(normal.em9, 12);
    EXPECT_EQ(dense.em9, 24);
    // Each size is rounded to whole pixels on its own, so the larger need not be exactly double:
    // at 8 points the characters are 11 and 21 pixels high, not 11 and 22.
    EXPECT_NEAR(dense.height9, 2 * normal.height9, 1);
    EXPECT_NEAR(dense.baseX, 2 * normal.baseX, 1);
    EXPECT_NEAR(dense.baseY, 2 * normal.baseY, 2);
    EXPECT_NEAR(dense.capital, 2 * normal.capital, 1);
}

TEST_F(TextTest, DialogBaseUnitsAreTheAverageLetterWidthAndTheCellHeight) {
    ASSERT_NE(Use("MS Sans Serif", 8), 0);
    INT letters = Width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DWORD units = FontDialogBaseUnits(font);
    // There are 52 letters, so dividing by 26 gives twice the average width, and adding 1 before
    // halving rounds it. A total of 312 gives 12, then 13 / 2 = 6; a total of 338 gives 13, then
    // 14 / 2 = 7.
    EXPECT_EQ(LOWORD(units), (letters / 26 + 1) / 2);
    EXPECT_EQ(HIWORD(units), Metrics().tmHeight);
    EXPECT_GE(LOWORD(units), 4);
    EXPECT_LE(LOWORD(units), 8);
    // A handle to an object that is not a font gives 0, as a null handle does.
    EXPECT_EQ(FontDialogBaseUnits(GetStockObject(WHITE_BRUSH)), 0u);
    EXPECT_EQ(FontDialogBaseUnits(0), 0u);
    // The bold system font is wider.
    EXPECT_GT(LOWORD(FontDialogBaseUnits(GetStockObject(SYSTEM_FONT))), LOWORD(units));
}

struct DpiCase {
    const char* variable; // 0: unset
    int hook;             // what the back end answers; -1: no hook
    INT dpi;
    bool complaint;
};

void PrintTo(const DpiCase& c, std::ostream* os) {
    *os << "MOIRAY_DPI " << (c.variable ? "\"" + std::string(c.variable) + "\"" : std::string("unset")) << ", ";
    if (c.hook < 0)
        *os << "no hook";
    else
        *os << "hook " << c.hook;
}

// The back end's dpi member is a plain function pointer and cannot carry a value, so the case's
// answer reaches HookDpi through this global. It has to be set before PlatformInit runs.
int g_hookDpi = 0;
int HookDpi() { return g_hookDpi; }

// Built on GdiTest directly, as it needs neither a painted screen nor a font.
class ScreenDpi : public GdiTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(ScreenDpi, ComesFromTheVariableElseTheBackEndElseIs96) {
    const DpiCase& c = GetParam();
    // Static, so that the pointer given to PlatformInit is still valid in TearDown, after the
    // locals of the test body are gone. The contents are copied afresh for every case.
    static Backend backend;
    backend = *HeadlessBackend();
    g_hookDpi = c.hook;
    backend.dpi = c.hook < 0 ? nullptr : HookDpi;
    if (c.variable)
        setenv("MOIRAY_DPI", c.variable, 1);
    else
        unsetenv("MOIRAY_DPI");
    ReleaseDC(0, dc);
    // Cleared at once, so that TearDown does not release a stale handle if the assertion on the
    // new instance fails.
    dc = 0;
    PlatformShutdown();
    // Only the start of the platform is captured, since that is where a bad value of the variable
    // is reported.
    testing::internal::CaptureStderr();
    PlatformConfig config = {&backend, DISPLAY_MODE_8, 320, 200};
    instance = PlatformInit(&config);
    std::string complaint = testing::internal::GetCapturedStderr();
    // Removed before the assertion, which could otherwise leave the test early with the variable
    // still set.
    unsetenv("MOIRAY_DPI");
    ASSERT_NE(instance, 0);
    dc = GetDC(0);
    EXPECT_EQ(PlatformDpi(), c.dpi);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
    EXPECT_EQ(complaint.find("MOIRAY_DPI") != std::string::npos, c.complaint) << complaint;
    // The width in millimetres: pixels * 25.4 / DPI, with both sides scaled by 10 to stay in
    // integers. At 96 DPI that is 81280 / 960 = 84, rounded down.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 320 * 254 / (c.dpi * 10));
}

// A malformed or out-of-range variable is reported and then ignored, so "abc" with a hook of 144
// gives 144, and "47" without a hook gives 96. An empty string counts as set and malformed. An
// unusable answer from the hook, such as 0 or 5, falls back to 96 without a message. 48 and 960
// are accepted.
INSTANTIATE_TEST_SUITE_P(Sources, ScreenDpi,
                         ::testing::Values(DpiCase{nullptr, -1, 96, false}, DpiCase{nullptr, 0, 96, false},
                                           DpiCase{nullptr, 144, 144, false}, DpiCase{nullptr, 5, 96, false},
                                           DpiCase{"120", 144, 120, false}, DpiCase{"48", -1, 48, false},
                                           DpiCase{"960", -1, 960, false}, DpiCase{"abc", 144, 144, true},
                                           DpiCase{"47", -1, 96, true}, DpiCase{"2000", -1, 96, true},
                                           DpiCase{"120dpi", -1, 96, true}, DpiCase{"", -1, 96, true},
                                           // one rule for blanks and signs: none, before or after
                                           DpiCase{" 96", 144, 144, true}, DpiCase{"96 ", 144, 144, true},
                                           DpiCase{"+96", 144, 144, true}, DpiCase{"-96", 144, 144, true}));

TEST(MulDiv, RoundsToTheNearestAndRefusesWhatDoesNotFit) {
    // Halves round away from zero: 3 / 2 gives 2, -3 / 2 gives -2, and 15 / -2 gives -8. A zero
    // denominator or a result that does not fit, such as 90000, gives -32768. Only the result has
    // to fit: 32767 * 2 / 2 passes through 65534. The last row shows that -32768 can also be a
    // genuine result, so it is not proof of failure.
    const struct {
        INT number, numerator, denominator, result;
    } cases[] = {
        {8, 96, 72, 11},       {8, 192, 72, 21},     {10, 96, 72, 13},       {9, 96, 72, 12}, {-8, 96, 72, -11},
        {3, 1, 2, 2},          {-3, 1, 2, -2},       {5, 3, -2, -8},         {0, 7, 3, 0},    {1, 1, 0, -32768},
        {300, 300, 1, -32768}, {32767, 2, 2, 32767}, {-32768, 1, 1, -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

} // namespace
