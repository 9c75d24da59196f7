// The edit box: the limit, password masks, notifications, the caret keys
// and selection, the clipboard, the mouse, the caret's blink, read-only,
// disabled and multi-line boxes, and the frame at 96 and 192 DPI. Each box
// is a child of a plain white window whose procedure writes down the
// notifications; keys come through the headless back end's script (and so
// through TranslateMessage), odd characters as posted WM_CHAR.
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/host_fixture.h"
#include "platform/dialogs/dialog_template.h"

namespace {

// Drives the edit control from outside, with messages and scripted keys and mouse input, and
// compares its text, selection, notifications and pixels with what is expected. Start makes the
// host and the font for a density, Box makes an edit box in that font, and Press, Type and Click
// script their input at the virtual clock and drain it before they return, so a test can check the
// result at once. Notifications pile up in Heard(), which tests clear before a part they count.
// Time moves through HeadlessSetClock followed by Drain, or by fetching messages until none is
// left. The last parts run the control in a modal dialog and look at its frame at two densities.
const uint32_t Black = 0x000000, White = 0xFFFFFF, Grey = 0x808080, Navy = 0x000080;
const DWORD Framed = WS_BORDER; // a DWORD, so that the styles combine with it

// A global because the host's handler in Start captures nothing. Start zeroes it, so no test
// inherits the window handle of another.
HWND g_tabTarget = 0; // where Tab on the host puts the focus, as a dialog's navigation would

// Bits, so that Press can hold both keys at once. Click heeds Shift alone.
enum : int { Shift = 1, Ctrl = 2 };

class EditTest : public ControlHostTest {
public:
    void SetUp() override {
        ControlHostTest::SetUp();
        Start(96);
    }
    // The font is deleted before the base class tears its part down, the reverse of the order in
    // which they were made.
    void TearDown() override {
        if (font) DeleteObject(font);
        font = 0;
        ControlHostTest::TearDown();
    }
    // A platform at this DPI, a white host window and the dialogs' 8-point font.
    void Start(int dpi) {
        // A test may call Start again after SetUp, as EditLook does, so the former font is
        // released first. The new one has to be made for the new DPI.
        if (font) DeleteObject(font);
        font = 0;
        g_tabTarget = 0;
        StartHost(dpi, MulDiv(400, dpi, 96), MulDiv(300, dpi, 96),
                  [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
                      // Returning 1 says that the message has been dealt with. Other messages, and
                      // Tab while no target is set, get 0 and go the usual way.
                      if (message != WM_KEYDOWN || wParam != VK_TAB || !g_tabTarget) return 0;
                      SetFocus(g_tabTarget);
                      return 1;
                  });
        // Comes after StartHost because PlatformDpi must already tell the new density. A negative
        // height asks for the height of the characters without internal leading: 8 points are 8 *
        // 96 / 72, rounded to 11 pixels, at 96 DPI and 21 at 192.
        font = CreateFont(-MulDiv(8, PlatformDpi(), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                          "MS Sans Serif");
        ASSERT_TRUE(font);
        Drain();
    }
    // Scales a length given at 96 DPI: 20 stays 20 there and becomes 40 at 192.
    static INT Px(INT v) { return MulDiv(v, PlatformDpi(), 96); }
    // An edit box in the host, in the dialogs' font; sizes at 96 DPI.
    HWND Box(DWORD style, INT x, INT y, INT w, INT h, const char* text = "", WORD id = 7) {
        HWND e = CreateWindow("EDIT", text, WS_CHILD | WS_VISIBLE | style, Px(x), Px(y), Px(w), Px(h), host, (HMENU)id,
                              instance, 0);
        EXPECT_TRUE(e);
        // The font is set once the window exists, and Drain then lets the box paint, so callers
        // can read its pixels straight away.
        SendMessage(e, WM_SETFONT, font, 0);
        Drain();
        return e;
    }
    void Press(WORD vk, int mods = 0) {
        // The events share one time, so they count on being played in the order they were
        // scripted: modifiers down, the key down and up, modifiers up in reverse.
        DWORD t = HeadlessClock();
        if (mods & Shift) HeadlessKey(t, VK_SHIFT, 1);
        if (mods & Ctrl) HeadlessKey(t, VK_CONTROL, 1);
        HeadlessKey(t, vk, 1);
        HeadlessKey(t, vk, 0);
        if (mods & Ctrl) HeadlessKey(t, VK_CONTROL, 0);
        if (mods & Shift) HeadlessKey(t, VK_SHIFT, 0);
        Drain();
    }
    // Letters, digits and blanks as keys; anything else as a posted WM_CHAR
    // to the focus.
    void Type(const char* text) {
        // The virtual key of a letter is its upper-case code: 'a' is 97, and less 32 that is 65,
        // the key A. Whether a small or a capital letter arrives depends on Shift alone.
        for (const char* p = text; *p; p++) {
            char c = *p;
            if (c >= 'a' && c <= 'z')
                Press((WORD)(c - 32));
            else if (c >= 'A' && c <= 'Z')
                Press((WORD)c, Shift);
            else if (c >= '0' && c <= '9')
                Press((WORD)c);
            else if (c == ' ')
                Press(VK_SPACE);
            else {
                // The cast to BYTE keeps a character above 127 from turning into a large
                // sign-extended value. The receiver is looked up here, so the box must have the
                // focus before Type is called.
                PostMessage(GetFocus(), WM_CHAR, (BYTE)c, 0);
                Drain();
            }
        }
    }
    // Click (or double click) at a point of the box's client area, a second
    // after anything before so that clicks do not pair up.
    void Click(HWND box, INT x, INT y, int mods = 0) {
        HeadlessSetClock(HeadlessClock() + 1000);
        // The point is in real client pixels. Unlike Box this does not scale, so callers pass Px
        // values or measured text widths.
        POINT p = {x, y};
        ClientToScreen(box, &p);
        DWORD t = HeadlessClock();
        if (mods & Shift) HeadlessKey(t, VK_SHIFT, 1);
        HeadlessMouseMove(t, p.x, p.y);
        HeadlessButton(t, 0, 1);
        HeadlessButton(t, 0, 0);
        if (mods & Shift) HeadlessKey(t, VK_SHIFT, 0);
        Drain();
    }
    static std::string Text(HWND box) {
        char buffer[512];
        GetWindowText(box, buffer, sizeof buffer);
        return buffer;
    }
    static std::pair<int, int> Sel(HWND box) {
        // The answer packs the start in the low word and the end in the high word: 0x00040001 is
        // the selection from 1 to 4. It does not tell on which side the caret is.
        DWORD s = (DWORD)SendMessage(box, EM_GETSEL, 0, 0);
        return {LOWORD(s), HIWORD(s)};
    }
    static int Count(WORD code) {
        // Counts from the last time Heard() was cleared, over whatever controls have sent that
        // code.
        int n = 0;
        for (const ControlCommand& t : Heard()) n += t.notification == code;
        return n;
    }
    // The box's pixels, row by row, as the display shows them.
    static std::vector<uint32_t> Pixels(HWND box, RECT* where = nullptr) {
        // Takes the whole window, frame included. The rows start at the box's own corner, so boxes
        // of one size can be compared wherever they stand. Painting that is still due must be
        // drained first.
        RECT r;
        GetWindowRect(box, &r);
        if (where) *where = r;
        std::vector<uint32_t> out;
        for (INT y = r.top; y < r.bottom; y++)
            for (INT x = r.left; x < r.right; x++) out.push_back(DisplayPixel(x, y));
        return out;
    }
    // How many pixels of a colour lie inside the box, a margin in from its edges.
    static int CountColour(HWND box, uint32_t colour, INT margin) {
        RECT r;
        GetWindowRect(box, &r);
        int n = 0;
        // A margin of the frame's width keeps its black lines out of the count.
        for (INT y = (INT)(r.top + margin); y < r.bottom - margin; y++)
            for (INT x = (INT)(r.left + margin); x < r.right - margin; x++) n += DisplayPixel(x, y) == colour;
        return n;
    }
    INT FontHeight() {
        HDC dc = GetDC(host);
        // The font has to be selected before it is measured, since a fresh device context does not
        // carry it.
        SelectObject(dc, font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        ReleaseDC(host, dc);
        return tm.tmHeight;
    }
    // Measures the first count characters, so Extent(text, n) is also the distance from the start
    // of the text to the boundary before letter n.
    INT Extent(const char* text, int count) {
        HDC dc = GetDC(host);
        SelectObject(dc, font);
        INT w = (INT)LOWORD(GetTextExtent(dc, text, count));
        ReleaseDC(host, dc);
        return w;
    }
    // A column of the box holding a black run at least `run` pixels tall
    // (the caret: no glyph of the text in these tests is that tall); -1 when none.
    static INT TallBlackColumn(HWND box, INT run, INT margin) {
        RECT r;
        GetWindowRect(box, &r);
        for (INT x = (INT)(r.left + margin); x < r.right - margin; x++) {
            INT length = 0;
            for (INT y = (INT)(r.top + margin); y < r.bottom - margin; y++) {
                // The length falls back to 0 at a pixel that is not black, so separate strokes
                // above one another do not add up. The first column found from the left is
                // returned, counted from the box's left edge; the margin keeps the frame's sides
                // from passing as a caret.
                length = DisplayPixel(x, y) == Black ? (INT)(length + 1) : 0;
                if (length >= run) return (INT)(x - r.left);
            }
        }
        return -1;
    }
    // Rows of ink (black pixels) inside the frame, counted as bands of rows
    // with blank rows between them.
    static int InkBands(HWND box, INT margin) {
        RECT r;
        GetWindowRect(box, &r);
        // inBand remembers whether the row above had ink, and a band is counted at the step from
        // blank to ink. Lines of text with no blank row between them would count as one.
        int bands = 0, inBand = 0;
        for (INT y = (INT)(r.top + margin); y < r.bottom - margin; y++) {
            int ink = 0;
            for (INT x = (INT)(r.left + margin); x < r.right - margin && !ink; x++) ink = DisplayPixel(x, y) == Black;
            if (ink && !inBand) bands++;
            inBand = ink;
        }
        return bands;
    }

    HFONT font = 0;
};

// ---- the limit --------------------------------------------------------------------

struct LimitCase {
    WPARAM limit;
    const char* typed;
    const char* kept;
};

TEST_F(EditTest, TheLimitRefusesEveryCharacterPastItWithMaxText) {
    const LimitCase cases[] = {
        {20, "abcdefghijklmnopqrstu", "abcdefghijklmnopqrst"}, // 20 accepted, the 21st refused
        {0, "abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu"}, // 0: the default, large limit
        {3, "abcdef", "abc"},
        {1, "xy", "x"},
    };
    for (const LimitCase& c : cases) {
        HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 300, 20);
        SendMessage(box, EM_LIMITTEXT, c.limit, 0);
        SetFocus(box);
        Heard().clear();
        Type(c.typed);
        // A kept character gives one EN_CHANGE and a refused one gives one EN_MAXTEXT. With a
        // limit of 3, "abcdef" makes three of each.
        int kept = (int)strlen(c.kept), refused = (int)strlen(c.typed) - kept;
        EXPECT_EQ(Text(box), c.kept) << c.limit;
        EXPECT_EQ(Count(EN_MAXTEXT), refused) << c.limit;
        EXPECT_EQ(Count(EN_CHANGE), kept) << c.limit;
        DestroyWindow(box);
    }
}

TEST_F(EditTest, AtTheLimitASelectedCharacterCanStillBeReplaced) {
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 300, 20);
    SendMessage(box, EM_LIMITTEXT, 20, 0);
    SetFocus(box);
    Type("abcdefghijklmnopqrst");
    Heard().clear();
    // Selects the last letter, so the next character replaces it: 20 - 1 + 1 is still 20, which
    // the limit allows.
    Press(VK_LEFT, Shift);
    Type("Z");
    EXPECT_EQ(Text(box), "abcdefghijklmnopqrsZ");
    EXPECT_EQ(Count(EN_MAXTEXT), 0);
    EXPECT_EQ(Count(EN_CHANGE), 1);
}

// ---- password boxes ----------------------------------------------------------------

TEST_F(EditTest, APasswordBoxDrawsOneMaskPerCharacterAndNeverTheLetters) {
    HWND password = Box(Framed | ES_PASSWORD | ES_AUTOHSCROLL, 10, 10, 150, 20);
    HWND stars = Box(Framed | ES_AUTOHSCROLL, 10, 40, 150, 20, "******");
    HWND letters = Box(Framed | ES_AUTOHSCROLL, 10, 70, 150, 20, "secret");
    HWND hashes = Box(Framed | ES_AUTOHSCROLL, 10, 100, 150, 20, "######");
    SetFocus(password);
    Type("secret");
    EXPECT_EQ(Text(password), "secret"); // the text itself is kept
    SetFocus(host);                      // no caret in any of them
    Drain();
    // The boxes share size, font and style of frame, so equal pixels mean that the password is
    // drawn just like six asterisks.
    EXPECT_EQ(Pixels(password), Pixels(stars));
    EXPECT_NE(Pixels(password), Pixels(letters));
    // Changes the mask and not the stored text: six hashes are now drawn for the same six letters.
    SendMessage(password, EM_SETPASSWORDCHAR, '#', 0);
    Drain();
    EXPECT_EQ(Pixels(password), Pixels(hashes));
    EXPECT_EQ(Text(password), "secret");
}

TEST_F(EditTest, APasswordBoxNeverCopiesOrCutsToTheClipboard) {
    HWND box = Box(Framed | ES_PASSWORD | ES_AUTOHSCROLL, 10, 10, 150, 20);
    SetFocus(box);
    Type("secret");
    HeadlessSetClipboard("kept");
    struct Way {
        WORD vk;
        int mods;
    };
    // Two shortcuts for copying and two for cutting. A refused cut must leave the text in place as
    // well as the clipboard, or the password would be lost.
    const Way ways[] = {{'C', Ctrl}, {'X', Ctrl}, {VK_INSERT, Ctrl}, {VK_DELETE, Shift}};
    for (const Way& w : ways) {
        Press('A', Ctrl); // everything selected
        EXPECT_EQ(Sel(box), std::make_pair(0, 6));
        Press(w.vk, w.mods);
        EXPECT_STREQ(HeadlessClipboard(), "kept") << w.vk;
        EXPECT_EQ(Text(box), "secret") << w.vk;
    }
    // pasting into it is allowed
    Press('A', Ctrl);
    Press('V', Ctrl);
    EXPECT_EQ(Text(box), "kept");
}

// ---- notifications ------------------------------------------------------------------

TEST_F(EditTest, EveryChangeOfTheTextTellsEnChangeAndNothingElseDoes) {
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 200, 20, "", 33);
    SetFocus(box);
    // The steps build on one another in a single box, so text is what it holds after that step and
    // the ones before it. act is a plain function pointer; its lambdas capture nothing and get the
    // fixture and the box as arguments.
    struct Step {
        const char* what;
        void (*act)(EditTest*, HWND);
        const char* text;
        int changes; // EN_CHANGE heard for the step
    };
    const Step steps[] = {
        {"type a", [](EditTest* t, HWND) { t->Type("a"); }, "a", 1},
        {"type b", [](EditTest* t, HWND) { t->Type("b"); }, "ab", 1},
        {"left", [](EditTest* t, HWND) { t->Press(VK_LEFT); }, "ab", 0},
        {"backspace", [](EditTest* t, HWND) { t->Press(VK_BACK); }, "b", 1},
        {"backspace at the start", [](EditTest* t, HWND) { t->Press(VK_BACK); }, "b", 0},
        {"delete", [](EditTest* t, HWND) { t->Press(VK_DELETE); }, "", 1}, // emptied
        {"delete in an empty box", [](EditTest* t, HWND) { t->Press(VK_DELETE); }, "", 0},
        {"set text", [](EditTest*, HWND b) { SetWindowText(b, "xyz"); }, "xyz", 1},
        {"select all, cut",
         [](EditTest* t, HWND) {
             // Selecting does not change the text, so this key and the cut after it make one
             // EN_CHANGE together.
             t->Press('A', Ctrl);
             t->Press('X', Ctrl);
         },
         "", 1},
        {"set text again", [](EditTest*, HWND b) { SetWindowText(b, "pq"); }, "pq", 1},
        {"set empty text", [](EditTest*, HWND b) { SetWindowText(b, ""); }, "", 1},
        {"a control character", [](EditTest* t, HWND) { t->Type("\t\x1b"); }, "", 0},
    };
    for (const Step& s : steps) {
        Heard().clear();
        s.act(this, box);
        EXPECT_EQ(Text(box), s.text) << s.what;
        EXPECT_EQ(Count(EN_CHANGE), s.changes) << s.what;
        for (const ControlCommand& t : Heard()) {
            EXPECT_EQ(t.id, 33u) << s.what;
            EXPECT_EQ(t.control, box) << s.what;
        }
    }
}

TEST_F(EditTest, FocusComesAndGoesWithSetFocusAndKillFocus) {
    HWND box = Box(Framed, 10, 10, 200, 20);
    Heard().clear();
    SetFocus(box);
    SetFocus(host);
    // Exactly two: moving the focus in and out sends nothing but this pair, in this order.
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[0].notification, EN_SETFOCUS);
    EXPECT_EQ(Heard()[1].notification, EN_KILLFOCUS);
    // The box asks for characters and arrow keys but not for DLGC_WANTALLKEYS, which leaves Tab
    // and Enter to the dialog around it.
    EXPECT_EQ(SendMessage(box, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

// ---- the caret keys and the selection ----------------------------------------------------

struct KeyCase {
    const char* keys; // < > Left Right, { } with Shift, H E Home End, [ ] with Shift, B Backspace, D Delete, a-z typed
    const char* text;
    int selStart, selEnd;
};

TEST_F(EditTest, CaretKeysMoveShiftSelectsAndBackspaceOrDeleteTakeTheSelection) {
    // A plain arrow drops a selection to its edge instead of moving by a letter: ">}}}" selects 1
    // to 4, after which Left gives 1 and Right gives 4. In ">>>{{D" the caret goes to 3 and, with
    // Shift, back to 1, so Delete takes "bc" and leaves "adef". "E{{]" comes back to its anchor at
    // 6, which leaves nothing selected.
    const KeyCase cases[] = {
        {">>B", "acdef", 1, 1},
        {"E{{{B", "abc", 3, 3},
        {"H}}D", "cdef", 0, 0},
        {"HD", "bcdef", 0, 0},
        {"E[x", "x", 1, 1},
        {">}}}<", "abcdef", 1, 1},
        {">}}}>", "abcdef", 4, 4},
        {">>>{{D", "adef", 1, 1},
        {"EBBBBBBBB", "", 0, 0},
        {"E{{]", "abcdef", 6, 6},
        {"H]", "abcdef", 0, 6},
        {"HE", "abcdef", 6, 6},
        {">>}}zy", "abzyef", 4, 4},
        {"E<<<<<<<<<", "abcdef", 0, 0},
        {"H>>>>>>>>", "abcdef", 6, 6},
    };
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 200, 20);
    for (const KeyCase& c : cases) {
        SetWindowText(box, "abcdef");
        SetFocus(box);
        // Puts the caret at the start, so that no row depends on where the one before it ended.
        SendMessage(box, EM_SETSEL, 0, MAKELPARAM(0, 0));
        for (const char* k = c.keys; *k; k++) {
            switch (*k) {
            case '<': Press(VK_LEFT); break;
            case '>': Press(VK_RIGHT); break;
            case '{': Press(VK_LEFT, Shift); break;
            case '}': Press(VK_RIGHT, Shift); break;
            case 'H': Press(VK_HOME); break;
            case 'E': Press(VK_END); break;
            case '[': Press(VK_HOME, Shift); break;
            case ']': Press(VK_END, Shift); break;
            case 'B': Press(VK_BACK); break;
            case 'D': Press(VK_DELETE); break;
            default: Type(std::string(1, *k).c_str()); break;
            }
        }
        EXPECT_EQ(Text(box), c.text) << c.keys;
        EXPECT_EQ(Sel(box), std::make_pair(c.selStart, c.selEnd)) << c.keys;
    }
}

struct SelCase {
    WORD start, end;
    int selStart, selEnd;
};

TEST_F(EditTest, SetSelChoosesAndGetSelTellsTheSelectionInOrder) {
    HWND box = Box(Framed, 10, 10, 200, 20, "abcdef");
    // The two ends are put in order, so 3, 1 reads back as 1 to 3, and cut to the six letters, so
    // 2, 99 becomes 2 to 6. As an end, 0xFFFF is -1 in a word and means the end of the text.
    const SelCase cases[] = {
        {1, 3, 1, 3}, {3, 1, 1, 3}, {0, 0xFFFF, 0, 6}, {2, 99, 2, 6}, {6, 6, 6, 6},
    };
    for (const SelCase& c : cases) {
        SendMessage(box, EM_SETSEL, 0, MAKELPARAM(c.start, c.end));
        EXPECT_EQ(Sel(box), std::make_pair(c.selStart, c.selEnd)) << c.start << "," << c.end;
    }
    SendMessage(box, EM_SETSEL, 0, MAKELPARAM(1, 4));
    // The caret stays where the selection ended: 1 to 4 becomes 4 to 4.
    SendMessage(box, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0)); // a start of -1 takes the selection away
    EXPECT_EQ(Sel(box), std::make_pair(4, 4));
}

TEST_F(EditTest, TabIntoTheBoxSelectsAllOfItAndAClickDoesNot) {
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 200, 20, "hello");
    g_tabTarget = box;
    SetFocus(host);
    // The host has the focus, so its handler gets the key and passes the focus on to g_tabTarget.
    Press(VK_TAB);
    ASSERT_EQ(GetFocus(), box);
    EXPECT_EQ(Sel(box), std::make_pair(0, 5));
    // The focus leaves first, so that the click is what brings it back. The selection made by Tab,
    // 0 to 5, must not survive it.
    SetFocus(host);
    Click(box, 1, Px(10)); // at the left edge: the caret before the first letter
    ASSERT_EQ(GetFocus(), box);
    EXPECT_EQ(Sel(box), std::make_pair(0, 0));
}

// ---- the clipboard -----------------------------------------------------------------------

TEST_F(EditTest, CopyCutAndPasteGoThroughTheClipboard) {
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 300, 20);
    SetFocus(box);
    Type("hello world");
    // From the end of eleven characters five steps back select 6 to 11, "world".
    for (int i = 0; i < 5; i++) Press(VK_LEFT, Shift);
    Press('C', Ctrl);
    EXPECT_STREQ(HeadlessClipboard(), "world");
    Press(VK_END);
    Press('V', Ctrl);
    EXPECT_EQ(Text(box), "hello worldworld");
    Press(VK_HOME);
    // Six steps from the start take "hello " with its blank, so the cut leaves "worldworld" and
    // the caret at 0.
    for (int i = 0; i < 6; i++) Press(VK_RIGHT, Shift);
    Press('X', Ctrl);
    EXPECT_STREQ(HeadlessClipboard(), "hello ");
    EXPECT_EQ(Text(box), "worldworld");
    Press(VK_INSERT, Shift); // pastes where the cut text was
    EXPECT_EQ(Text(box), "hello worldworld");
    // The paste left the caret behind the six characters it put in, so Shift+Home selects just
    // those.
    Press(VK_HOME, Shift);
    Press(VK_INSERT, Ctrl);
    EXPECT_STREQ(HeadlessClipboard(), "hello ");
    Press(VK_END);
    Press(VK_HOME, Shift);
    Press(VK_DELETE, Shift); // cut
    EXPECT_STREQ(HeadlessClipboard(), "hello worldworld");
    EXPECT_EQ(Text(box), "");
}

struct PasteCase {
    const char* clipboard;
    WPARAM limit;
    const char* before;
    WORD selStart, selEnd; // what the paste replaces
    const char* after;
    int maxText;
};

TEST_F(EditTest, PastingInsertsTheFirstLineCutToTheLimit) {
    // The selection goes before the room is measured: "xyz" with 1 to 3 selected keeps one letter,
    // a limit of 5 leaves room for four, and "abcdefgh" gives "xabcd". Text that is cut short
    // gives one EN_MAXTEXT for the whole paste, not one for each lost character. An empty
    // clipboard changes nothing.
    const PasteCase cases[] = {
        {"one\r\ntwo", 0, "", 0, 0, "one", 0},    {"one\ntwo", 0, "<>", 1, 1, "<one>", 0},
        {"abcdefgh", 5, "", 0, 0, "abcde", 1},    {"abcdefgh", 5, "xyz", 3, 3, "xyzab", 1},
        {"abcdefgh", 5, "xyz", 1, 3, "xabcd", 1}, {"a\tb", 0, "", 0, 0, "ab", 0}, // control characters are left out
        {"", 0, "keep", 4, 4, "keep", 0},
    };
    for (const PasteCase& c : cases) {
        HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 300, 20, c.before);
        SendMessage(box, EM_LIMITTEXT, c.limit, 0);
        SetFocus(box);
        SendMessage(box, EM_SETSEL, 0, MAKELPARAM(c.selStart, c.selEnd));
        HeadlessSetClipboard(c.clipboard);
        Heard().clear();
        Press('V', Ctrl);
        EXPECT_EQ(Text(box), c.after) << c.clipboard;
        EXPECT_EQ(Count(EN_MAXTEXT), c.maxText) << c.clipboard;
        DestroyWindow(box);
    }
}

// ---- the mouse ----------------------------------------------------------------------------

TEST_F(EditTest, AClickPutsTheCaretAtTheNearestBoundaryAndADragSelects) {
    const char* text = "WMWMW";
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 200, 20, text);
    // the text starts two pixels inside the one-pixel frame
    INT x0 = (INT)(1 + 2);
    struct ClickCase {
        int boundary;
        INT dx; // from the boundary
        int caret;
    };
    // A click two or three pixels to either side of a boundary still finds it. Two pixels before
    // boundary 0 is the blank between frame and text and gives 0; 60 pixels past the last letter
    // gives the end, 5.
    const ClickCase cases[] = {
        {0, -2, 0}, {0, 2, 0}, {1, -2, 1}, {1, 2, 1}, {2, 3, 2}, {3, -3, 3}, {5, 1, 5}, {5, 60, 5},
    };
    for (const ClickCase& c : cases) {
        Click(box, (INT)(x0 + Extent(text, c.boundary) + c.dx), Px(10));
        EXPECT_EQ(Sel(box), std::make_pair(c.caret, c.caret)) << c.boundary << " " << c.dx;
        EXPECT_EQ(GetFocus(), box);
    }
    // the middle of a letter goes to whichever side is nearer
    INT mid = (INT)(x0 + (Extent(text, 1) + Extent(text, 2)) / 2);
    Click(box, (INT)(mid - 2), Px(10));
    EXPECT_EQ(Sel(box), std::make_pair(1, 1));
    Click(box, (INT)(mid + 2), Px(10));
    EXPECT_EQ(Sel(box), std::make_pair(2, 2));
    // a drag from boundary 1 to boundary 4 selects what is between
    HeadlessSetClock(HeadlessClock() + 1000);
    POINT from = {(INT)(x0 + Extent(text, 1)), Px(10)}, to = {(INT)(x0 + Extent(text, 4)), Px(10)};
    ClientToScreen(box, &from);
    ClientToScreen(box, &to);
    DWORD t = HeadlessClock();
    HeadlessMouseMove(t, from.x, from.y);
    HeadlessButton(t, 0, 1);
    // The move must stand between press and release: with one time for them all, the order of the
    // script is what makes this a drag.
    HeadlessMouseMove(t, to.x, to.y);
    HeadlessButton(t, 0, 0);
    Drain();
    EXPECT_EQ(Sel(box), std::make_pair(1, 4));
    // The box must give up the capture on release, or later mouse input would go on reaching it
    // from outside.
    EXPECT_EQ(GetCapture(), 0);
    // Shift and a click stretch the selection from where it started
    Click(box, (INT)(x0 + Extent(text, 5)), Px(10), Shift);
    EXPECT_EQ(Sel(box), std::make_pair(1, 5));
}

TEST_F(EditTest, ADoubleClickSelectsTheWordUnderThePointer) {
    struct WordCase {
        DWORD style;
        const char* text;
        int letter; // the click is in the middle of this letter
        int selStart, selEnd;
    };
    const WordCase cases[] = {
        {0, "one two three", 5, 4, 7},
        {0, "one two three", 0, 0, 3},
        {ES_PASSWORD, "one two", 5, 0, 7}, // a password box is one word
    };
    for (const WordCase& c : cases) {
        HWND box = Box(Framed | ES_AUTOHSCROLL | c.style, 10, 10, 200, 20, c.text);
        HeadlessSetClock(HeadlessClock() + 1000);
        // The click has to be aimed at what is drawn. For the password that is seven asterisks,
        // one for each character of "one two", and they have other widths than the letters.
        const char* shown = c.style ? "*******" : c.text;
        // The 3 is the one-pixel frame and the two pixels of blank before the text; the rest is
        // the middle of the letter.
        POINT p = {(INT)(3 + (Extent(shown, c.letter) + Extent(shown, c.letter + 1)) / 2), Px(10)};
        ClientToScreen(box, &p);
        DWORD t = HeadlessClock();
        HeadlessMouseMove(t, p.x, p.y);
        // Presses at t and t + 100 on one spot are close enough to pair up as a double click. The
        // clock is then set to t + 150, the time of the last release, so that Drain can play them
        // to the end.
        for (int k = 0; k < 2; k++) {
            HeadlessButton(t + 100 * k, 0, 1);
            HeadlessButton(t + 100 * k + 50, 0, 0);
        }
        HeadlessSetClock(t + 150);
        Drain();
        EXPECT_EQ(Sel(box), std::make_pair(c.selStart, c.selEnd)) << c.text << " " << c.letter;
        DestroyWindow(box);
    }
}

// ---- the caret --------------------------------------------------------------------------------

TEST_F(EditTest, TheCaretBlinksEveryHalfSecondByRepaintingOnlyItsColumn) {
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 200, 20, "WMW");
    INT height = FontHeight();
    EXPECT_EQ(TallBlackColumn(box, height, 1), -1); // no caret without the focus
    SetFocus(box);
    SendMessage(box, EM_SETSEL, 0, MAKELPARAM(3, 3));
    Drain();
    std::vector<uint32_t> on = Pixels(box);
    INT column = TallBlackColumn(box, height, 1);
    EXPECT_GT(column, 0);
    INT top, bottom;
    int palette;
    // Fetches the changes gathered so far, so that the next call tells just the rows the blink has
    // drawn.
    DisplayTakeChanges(&top, &bottom, &palette);
    // Times are absolute here. Nothing above has moved the clock, so the caret goes out at 500 and
    // is back at 1000.
    HeadlessSetClock(500);
    Drain();
    RECT r;
    std::vector<uint32_t> off = Pixels(box, &r);
    EXPECT_EQ(TallBlackColumn(box, height, 1), -1);
    // what changed is the caret's black column and nothing else
    INT width = (INT)(r.right - r.left);
    int changed = 0;
    for (size_t i = 0; i < on.size(); i++) {
        if (on[i] == off[i]) continue;
        changed++;
        // Pixels runs row by row, so the remainder by the width is the column.
        EXPECT_EQ((INT)(i % width), column);
        EXPECT_EQ(on[i], Black);
        EXPECT_EQ(off[i], White);
    }
    EXPECT_GE(changed, height);
    DisplayTakeChanges(&top, &bottom, &palette);
    EXPECT_LE(bottom - top, height); // only the caret's rows were drawn
    HeadlessSetClock(1000);
    Drain();
    EXPECT_EQ(Pixels(box), on);
    // typing shows the caret at once and the blink starts again from there
    HeadlessSetClock(1400);
    Drain();
    Type("W");
    // The letter typed at 1400 puts the next change off to 1900, so the caret is still there at
    // 1800. In its old rhythm it would have gone out at 1500 and come back at 2000.
    HeadlessSetClock(1800);
    Drain();
    // At least the old column, since the added letter has moved the caret to the right.
    EXPECT_GE(TallBlackColumn(box, height, 1), column);
    // no caret and no timer once the focus has gone
    SetFocus(host);
    Drain();
    EXPECT_EQ(TallBlackColumn(box, height, 1), -1);
    std::vector<uint32_t> unfocused = Pixels(box);
    HeadlessSetClock(5000);
    Drain();
    EXPECT_EQ(Pixels(box), unfocused);
}

TEST_F(EditTest, WhatABlinkDrawsIsWhatAWholeRepaintDraws) {
    struct BlinkCase {
        const char* text;
        // Passed to EM_SETSEL as start and end, and the caret stands at the end given. 8, 3 and 3,
        // 8 thus select the same letters with the caret on opposite sides.
        WORD anchor, caret;
    };
    const BlinkCase cases[] = {
        {"Wavy lines", 10, 10},                                    // at the end
        {"Wavy lines", 2, 2},                                      // between letters
        {"Wavy lines", 8, 3},                                      // on the selection's left side
        {"Wavy lines", 3, 8},                                      // right after the selection
        {"a longer text, scrolled to keep the caret seen", 0, 40}, // scrolled by whole letters
        {"fifi/ijij", 4, 4},
    };
    for (const BlinkCase& c : cases) {
        HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 120, 20, c.text);
        SetFocus(box);
        SendMessage(box, EM_SETSEL, 0, MAKELPARAM(c.anchor, c.caret));
        Drain();
        // Two rounds, because the first half second hides the caret and the second shows it again.
        for (int blink = 0; blink < 2; blink++) {
            HeadlessSetClock(HeadlessClock() + 500);
            Drain();
            std::vector<uint32_t> blinked = Pixels(box);
            // Forces the whole box to be drawn again with the clock standing still. The caret is
            // in the same state, so a difference can only come from how the blink painted its
            // part.
            InvalidateRect(box, nullptr, TRUE);
            UpdateWindow(box);
            EXPECT_EQ(Pixels(box), blinked) << c.text << " " << c.caret << " blink " << blink;
        }
        DestroyWindow(box);
    }
}

TEST_F(EditTest, TheCaretStopsBlinkingShownAfterTenIdleSecondsSoTheRunCanEnd) {
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 200, 20, "WMW");
    INT height = FontHeight();
    SetFocus(box);
    MSG m;
    int fetched = 0;
    // The cap fails the test, instead of hanging it, should the timer go on for ever. Ten seconds
    // at one tick each half second come to about 20 messages, far below 1000.
    while (fetched < 1000 && GetMessage(&m, 0, 0, 0)) {
        DispatchMessage(&m);
        fetched++;
    }
    EXPECT_LT(fetched, 1000); // nothing was left to happen: GetMessage said so
    EXPECT_GE(HeadlessClock(), 10000u);
    EXPECT_LE(HeadlessClock(), 10500u);
    EXPECT_GT(TallBlackColumn(box, height, 1), 0); // and the caret stays shown
    // a key wakes it up again
    Press(VK_HOME);
    // The caret going out half a second after the key shows that the timer is running again; a
    // caret at rest would have stayed visible.
    HeadlessSetClock(HeadlessClock() + 500);
    Drain();
    EXPECT_EQ(TallBlackColumn(box, height, 1), -1);
}

TEST_F(EditTest, TheSelectionIsNavyWithWhiteTextWhileTheBoxHasTheFocus) {
    HWND box = Box(Framed | ES_AUTOHSCROLL, 10, 10, 200, 20, "select me");
    SetFocus(box);
    SendMessage(box, EM_SETSEL, 0, MAKELPARAM(0, 6));
    Drain();
    // Navy is the selection's background, so finding some inside the frame shows that it is drawn.
    // Its absence after the focus has gone shows that it is hidden then.
    EXPECT_GT(CountColour(box, Navy, 1), 0);
    EXPECT_GT(CountColour(box, White, 1), 0);
    SetFocus(host);
    Drain();
    EXPECT_EQ(CountColour(box, Navy, 1), 0);
}

// ---- read-only, disabled and width ----------------------------------------------------------

TEST_F(EditTest, AReadOnlyBoxTakesTheFocusAndCopiesButRefusesEveryChange) {
    HWND box = Box(Framed | ES_READONLY | ES_AUTOHSCROLL, 10, 10, 200, 20, "fixed");
    Click(box, Px(60), Px(10));
    ASSERT_EQ(GetFocus(), box);
    HeadlessSetClipboard("other");
    Heard().clear();
    Type("x");
    Press(VK_BACK);
    Press(VK_DELETE);
    Press('V', Ctrl);
    // The keys above acted on a bare caret. Home and Shift+End select all five letters, so the cut
    // and the Delete that follow are tried on a selection too.
    Press(VK_HOME);
    Press(VK_END, Shift);
    Press('X', Ctrl);
    Press(VK_DELETE);
    EXPECT_EQ(Text(box), "fixed");
    EXPECT_EQ(Count(EN_CHANGE), 0);
    EXPECT_EQ(Sel(box), std::make_pair(0, 5)); // the keys still select
    Press('C', Ctrl);
    EXPECT_STREQ(HeadlessClipboard(), "fixed");
}

TEST_F(EditTest, ADisabledBoxShowsGreyTextAndAClickDoesNotFocusIt) {
    HWND enabled = Box(Framed, 10, 10, 200, 20, "Text");
    HWND disabled = Box(Framed | WS_DISABLED, 10, 40, 200, 20, "Text");
    // Leaves the one-pixel frame out of the counts, so that black or grey found here comes from
    // the text.
    INT l = 1;
    EXPECT_GT(CountColour(enabled, Black, l), 0);
    EXPECT_EQ(CountColour(enabled, Grey, l), 0);
    EXPECT_EQ(CountColour(disabled, Black, l), 0);
    EXPECT_GT(CountColour(disabled, Grey, l), 0);
    SetFocus(host);
    Click(disabled, Px(20), Px(10));
    EXPECT_NE(GetFocus(), disabled);
}

TEST_F(EditTest, WithoutAutoScrollTextPastTheWidthIsRefusedAndWithItTheCaretStaysInSight) {
    HWND fixed = Box(Framed, 10, 10, 80, 20);
    SetFocus(fixed);
    Heard().clear();
    Type("WWWWWWWWWWWWWWWWWWWWWWWWW");
    // The number that fits depends on the font, so the test asks for some of the 25 but not all.
    // Those refused for lack of width give EN_MAXTEXT just like those past a limit, and the two
    // must add up to 25.
    int kept = (int)Text(fixed).size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 25);
    EXPECT_LE(Extent(Text(fixed).c_str(), kept), Px(80));
    EXPECT_EQ(Count(EN_MAXTEXT), 25 - kept);

    HWND scrolling = Box(Framed | ES_AUTOHSCROLL, 10, 40, 80, 20);
    SetFocus(scrolling);
    Heard().clear();
    Type("WWWWWWWWWWWWWWWWWWWWWWWWW");
    EXPECT_EQ(Text(scrolling).size(), 25u);
    EXPECT_EQ(Count(EN_MAXTEXT), 0);
    INT height = FontHeight();
    EXPECT_GT(TallBlackColumn(scrolling, height, 1), 0); // the caret at the end is in sight
    // No time passes between these pictures and a key leaves the caret shown, so they can be
    // compared whole, caret included.
    std::vector<uint32_t> atEnd = Pixels(scrolling);
    Press(VK_HOME);
    EXPECT_NE(Pixels(scrolling), atEnd); // scrolled back to the start
    EXPECT_GT(TallBlackColumn(scrolling, height, 1), 0);
    Press(VK_END);
    EXPECT_EQ(Pixels(scrolling), atEnd);
}

// ---- multi-line boxes -----------------------------------------------------------------------

TEST_F(EditTest, AMultiLineReadOnlyBoxWrapsItsTextIntoLinesClippedToTheBox) {
    const char* text = "The display runs at 640 by 480 pixels with 256 colours, of which the saver animates "
                       "235 while twenty stay fixed for the desktop and its dialogs.";
    HWND multi = Box(Framed | ES_MULTILINE | ES_READONLY, 10, 10, 150, 52, text);
    HWND single = Box(Framed, 10, 80, 150, 52, text);
    INT height = FontHeight();
    int bands = InkBands(multi, 1);
    EXPECT_GE(bands, 3);
    // The spare height allows for a last line that the box's lower edge cuts through.
    EXPECT_LE(bands * height, Px(52) + height); // no more lines than the box shows
    // The same text in a box of the same size stays on one line, so the wrapping comes from
    // ES_MULTILINE.
    EXPECT_EQ(InkBands(single, 1), 1);
    // nothing is drawn outside the box
    RECT r;
    GetWindowRect(multi, &r);
    // Right and bottom are exclusive, so row r.bottom is the first one below the box. The scan
    // goes two pixels beyond either side.
    for (INT x = (INT)(r.left - 2); x < r.right + 2; x++) EXPECT_EQ(DisplayPixel(x, r.bottom), White) << x;
    Heard().clear();
    SetFocus(multi);
    Type("x");
    EXPECT_EQ(Text(multi), text);
    EXPECT_EQ(Count(EN_CHANGE), 0);
}

TEST_F(EditTest, InAMultiLineBoxTheCaretKeysFollowTheLines) {
    // "first line\r\n" is 0 to 12, "second line\r\n" 12 to 25, "third" 25 to 30
    HWND box = Box(Framed | ES_MULTILINE | ES_READONLY, 10, 10, 200, 60, "first line\r\nsecond line\r\nthird");
    SetFocus(box);
    SendMessage(box, EM_SETSEL, 0, MAKELPARAM(0, 0));
    struct Step {
        WORD vk;
        int mods;
        int caret;
    };
    // End stops before the line break, at 23, and the two characters of the break count as one
    // step: Right goes to 25 and Left back to 23. Down from the end of the second line lands at
    // 30, as "third" is shorter. Up on the first line stays where it is, and Ctrl with End or Home
    // goes to the ends of the text.
    const Step steps[] = {
        {VK_DOWN, 0, 12}, {VK_END, 0, 23},    {VK_RIGHT, 0, 25},  {VK_LEFT, 0, 23},
        {VK_DOWN, 0, 30}, {VK_HOME, 0, 25},   {VK_UP, 0, 12},     {VK_UP, 0, 0},
        {VK_UP, 0, 0},    {VK_END, Ctrl, 30}, {VK_HOME, Ctrl, 0}, {VK_DOWN, Shift, 12},
    };
    for (const Step& s : steps) {
        Press(s.vk, s.mods);
        DWORD sel = (DWORD)SendMessage(box, EM_GETSEL, 0, 0);
        // Shift+Down moves away from an anchor at 0, so the caret is the later end, in the high
        // word. Without Shift the selection is empty and both words are the same.
        int caret = s.mods & Shift ? HIWORD(sel) : LOWORD(sel);
        EXPECT_EQ(caret, s.caret) << s.vk;
    }
    EXPECT_EQ(Sel(box), std::make_pair(0, 12)); // Shift+Down selected the first line
    INT height = FontHeight();
    EXPECT_GT(TallBlackColumn(box, height, 1), 0); // a focused multi-line box shows its caret
}

// ---- inside a dialog ---------------------------------------------------------------------------

enum : INT { IdName = 101, IdPassword = 102 };

// Tab follows the order of this table: name, password, OK, Cancel. Places and sizes are in dialog
// units, not pixels.
const DialogItemTemplate EditDialogItems[] = {
    {IdName, "EDIT", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 8, 8, 100, 12},
    {IdPassword, "EDIT", "", WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 8, 24, 100, 12},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 44, 40, 14},
    {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 56, 44, 40, 14},
};

// Holds what the dialog procedure saw, because the boxes are gone once DialogBox has returned. The
// test resets it before it opens the dialog.
struct EditDialogRun {
    std::vector<ControlCommand> heard;
    std::string name, password;
    DWORD nameSel = 0;
} g_run;

BOOL EditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The limit has to be in place before the first scripted key arrives. Returning TRUE leaves it
    // to the dialog manager to put the focus on the first tab stop, the name.
    case WM_INITDIALOG: SendDlgItemMessage(dialog, IdName, EM_LIMITTEXT, 3, 0); return TRUE;
    case WM_COMMAND: {
        // In this layout of WM_COMMAND wParam is the id, and lParam holds the control's handle in
        // its low word and the notification in its high word.
        g_run.heard.push_back(ControlCommand{dialog, wParam, (HWND)LOWORD(lParam), HIWORD(lParam)});
        // Notifications from the boxes end here, noted down and nothing more. OK and Cancel go on
        // to read the boxes, which has to happen before EndDialog.
        if (wParam != IDOK && wParam != IDCANCEL) return TRUE;
        char text[64];
        GetDlgItemText(dialog, IdName, text, sizeof text);
        g_run.name = text;
        GetDlgItemText(dialog, IdPassword, text, sizeof text);
        g_run.password = text;
        g_run.nameSel = (DWORD)SendDlgItemMessage(dialog, IdName, EM_GETSEL, 0, 0);
        EndDialog(dialog, wParam);
        return TRUE;
    }
    default: return FALSE;
    }
}

TEST_F(EditTest, InADialogTheBoxesTakeTypingTabSelectsAllAndEnterEndsIt) {
    // Static because the registration is given its address, which stays valid after the test has
    // returned.
    static DialogTemplate t = {};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 120;
    t.cy = 64;
    t.caption = "Edit";
    t.faceName = "MS Sans Serif";
    t.pointSize = 8;
    t.items = EditDialogItems;
    t.itemCount = 4;
    PlatformRegisterDialog(MAKEINTRESOURCE(950), &t);
    g_run = EditDialogRun{};
    DWORD at = 10;
    // The keys are scripted before the dialog opens, since DialogBox does not return until it has
    // ended and its modal loop is what plays them. Each call moves the shared time on by 10 ms,
    // which keeps the keys apart and in order.
    auto key = [&](WORD vk, WORD held = 0) {
        if (held) HeadlessKey(at, held, 1);
        HeadlessKey(at, vk, 1);
        HeadlessKey(at + 1, vk, 0);
        if (held) HeadlessKey(at + 1, held, 0);
        at += 10;
    };
    for (WORD vk : {'A', 'B', 'C', 'D'}) key(vk); // the fourth is past the limit
    key(VK_TAB);
    for (WORD vk : {'P', 'W'}) key(vk);
    key(VK_TAB, VK_SHIFT); // back to the name: all of it selected
    // Enter in an edit box presses the default button, OK, and so reaches the branch that reads
    // the boxes.
    key(VK_RETURN);
    EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(950), host, EditDialogProc), IDOK);
    EXPECT_EQ(g_run.name, "abc");
    EXPECT_EQ(g_run.password, "pw");
    // The name was left with its caret at the end, so 0 to 3 can only come from Shift+Tab moving
    // back into it.
    EXPECT_EQ(g_run.nameSel, (DWORD)MAKELONG(0, 3));
    int nameChanges = 0, passwordChanges = 0, maxText = 0;
    for (const ControlCommand& h : g_run.heard) {
        nameChanges += h.id == IdName && h.notification == EN_CHANGE;
        passwordChanges += h.id == IdPassword && h.notification == EN_CHANGE;
        maxText += h.id == IdName && h.notification == EN_MAXTEXT;
    }
    EXPECT_EQ(nameChanges, 3);
    EXPECT_EQ(passwordChanges, 2);
    // Four letters against a limit of 3: three changes and one refusal.
    EXPECT_EQ(maxText, 1);
}

// ---- the frame and the look at both densities ----------------------------------------------------

class EditLook : public EditTest, public ::testing::WithParamInterface<int> {};

TEST_P(EditLook, TheFrameIsOneLineOfTheDpiAndTheSampleLooksRight) {
    int dpi = GetParam();
    // SetUp has already started a 96 DPI host; this replaces it, so the windows below must be made
    // after it.
    Start(dpi);
    INT line = dpi >= 192 ? 2 : 1;
    HWND label1 = CreateWindow("STATIC", "&Name:", WS_CHILD | WS_VISIBLE, Px(10), Px(12), Px(60), Px(16), host,
                               (HMENU)100, instance, 0);
    HWND label2 = CreateWindow("STATIC", "&Password:", WS_CHILD | WS_VISIBLE, Px(10), Px(42), Px(60), Px(16), host,
                               (HMENU)101, instance, 0);
    SendMessage(label1, WM_SETFONT, font, 0);
    SendMessage(label2, WM_SETFONT, font, 0);
    HWND name = Box(Framed | ES_AUTOHSCROLL, 80, 10, 150, 20, "Moiray waves", 1);
    HWND password = Box(Framed | ES_PASSWORD | ES_AUTOHSCROLL, 80, 40, 150, 20, "", 2);
    HWND multi = Box(Framed | ES_MULTILINE | ES_READONLY, 10, 70, 220, 56,
                     "Display: 640 x 480, 256 colours. The saver animates 235 palette entries; twenty stay fixed "
                     "for the desktop.",
                     3);
    HWND plain = Box(0, 240, 10, 100, 20, "no frame", 4);
    // Type sends its keys to the focus, so the password box needs it first. It then goes to the
    // name, because a selection is drawn in navy only while its box has the focus.
    SetFocus(password);
    Type("secret");
    SetFocus(name);
    // 7 to 12 is the second word, "waves".
    SendMessage(name, EM_SETSEL, 0, MAKELPARAM(7, 12));
    Drain();
    EXPECT_EQ(GetWindowLong(name, GWL_STYLE) & WS_BORDER, 0u); // the box draws its frame itself
    for (HWND box : {name, password, multi}) {
        RECT r;
        GetWindowRect(box, &r);
        INT midX = (INT)((r.left + r.right) / 2), midY = (INT)((r.top + r.bottom) / 2);
        // Walks inwards from each side over the full width of the frame: one pixel at 96 DPI, two
        // at 192. The far sides start at - 1 because right and bottom are exclusive.
        for (INT k = 0; k < line; k++) {
            EXPECT_EQ(DisplayPixel(midX, (INT)(r.top + k)), Black) << dpi;
            EXPECT_EQ(DisplayPixel(midX, (INT)(r.bottom - 1 - k)), Black) << dpi;
            EXPECT_EQ(DisplayPixel((INT)(r.left + k), midY), Black) << dpi;
            EXPECT_EQ(DisplayPixel((INT)(r.right - 1 - k), midY), Black) << dpi;
        }
        // The next pixel inwards must be white already, which keeps the frame from being wider
        // than it should be.
        EXPECT_EQ(DisplayPixel((INT)(r.left + line), midY), White) << dpi;
        EXPECT_EQ(DisplayPixel(midX, (INT)(r.top + line)), White) << dpi;
    }
    RECT p;
    GetWindowRect(plain, &p);
    // Without WS_BORDER the box's very first row is background.
    EXPECT_EQ(DisplayPixel((INT)((p.left + p.right) / 2), p.top), White);
    EXPECT_GE(InkBands(multi, line), 3);
    EXPECT_GT(CountColour(name, Navy, line), 0);
    // The DPI in the name keeps the picture of one run from overwriting the other's. The test
    // needs a /tmp it can write to.
    std::string path = "/tmp/moiray-edit-" + std::to_string(dpi) + ".png";
    EXPECT_EQ(DisplayWritePng(path.c_str()), 1);
}

// Makes one test of each value, with its own SetUp and TearDown.
INSTANTIATE_TEST_SUITE_P(Dpi, EditLook, ::testing::Values(96, 192));

} // namespace
