// The combo box and its list: the lines' messages, the sorted place of a
// line, prefix search, the keyboard and the mouse on a drop-down combo box
// (a child of a plain window that writes down WM_COMMAND), the list opening
// and scrolling, and the look at 96 and 192 DPI. The list box alone too.
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/host_fixture.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/dialogs_internal.h"

namespace {

// Colours as DisplayPixel gives them, with red in the high byte: 0xRRGGBB. A COLORREF has the
// bytes the other way round, so Navy read as one would be a dark red; don't pass these to
// CreateSolidBrush.
const uint32_t Black = 0x000000, White = 0xFFFFFF, Face = 0xC0C0C0, Navy = 0x000080;

// The nine presets as the setup dialog adds them, and their sorted order.
const char* const Presets[] = {
    "Default ..... [2,38,21,30,20,1,4]",     "Inhale/Exhale ..... [2,42,21,20,2,1,2]",
    "Ripples ..... [2,42,18,20,20,0,0]",     "Center Fire ..... [2,32,13,26,20,0,4]",
    "Interfere ..... [2,29,17,26,3,1,4]",    "Stressed Out ..... [2,32,11,26,20,1,4]",
    "This End Up ..... [2,32,10,26,20,1,2]", "Two for One ..... [2,32,15,26,20,0,1]",
    "Wrinkles ..... [2,32,12,26,20,1,4]",
};
const char* const SortedNames[] = {"Center Fire",  "Default",     "Inhale/Exhale", "Interfere", "Ripples",
                                   "Stressed Out", "This End Up", "Two for One",   "Wrinkles"};

// Run hands this to HeadlessAt. The quit message makes GetMessage return 0, which is what ends
// Run's loop. The argument is there only to fit the callback's signature.
void Quit(void*) { PostQuitMessage(0); }

// Text messages carry far pointers.
LRESULT SendText(HWND window, UINT message, WPARAM wParam, const char* text) {
    // The far pointer is released only after SendMessage has returned, since the control reads the
    // text while it handles the message.
    LPARAM p = FarPointerMake((void*)text);
    LRESULT r = SendMessage(window, message, wParam, p);
    FarPointerRelease(p);
    return r;
}

std::string Line(HWND window, UINT lenMessage, UINT textMessage, INT index) {
    LRESULT n = SendMessage(window, lenMessage, (WPARAM)index, 0);
    if (n < 0) return "<none>";
    // One byte more than the length, because the control writes the closing zero too; the resize
    // below drops it again.
    std::string s((size_t)n + 1, '\0');
    LPARAM p = FarPointerMake(&s[0]);
    SendMessage(window, textMessage, (WPARAM)index, p);
    FarPointerRelease(p);
    s.resize((size_t)n);
    return s;
}

std::string ComboLine(HWND combo, INT index) { return Line(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }
std::string ListLine(HWND list, INT index) { return Line(list, LB_GETTEXTLEN, LB_GETTEXT, index); }

// Works for the combo box as well as for its field. A text longer than 511 characters would be cut
// to fit the buffer.
std::string TextOf(HWND window) {
    char buffer[512];
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
}

// "Default ..... [2,38,21,30,20,1,4]" gives "Default". A line without the dots comes back whole,
// because find then returns npos and substr takes everything.
std::string NameOf(const std::string& line) { return line.substr(0, line.find(" .....")); }

class ComboBox : public ControlHostTest {
protected:
    // The host fixture is set up first, then a host at 96 DPI is started. Tests that want another
    // density call Start again with theirs.
    void SetUp() override {
        ControlHostTest::SetUp();
        Start(96);
    }
    // A platform at this DPI with a white top-level window covering the
    // screen, and the dialog font of the setup dialog (8-point MS Sans Serif).
    void Start(int dpi) {
        StartHost(dpi, 640, 480);
        // The negative height asks for the height of the characters, not of the line cell: 8
        // points are 8 * 96 / 72 = 10.67, so 11 pixels at 96 DPI, and 21.33, so 21, at 192.
        font = CreateFont(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        ASSERT_TRUE(font);
        // Scripted time begins anew with the new host; the helpers below count on from here.
        clock = 0;
    }
    // The preset box: 170 x 132 dialog units (6 x 13 pixels per 4 x 8 units
    // at 96 DPI) with the list's height included.
    HWND MakeCombo(DWORD style = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, INT x = 20, INT y = 30) {
        // 170 * 6 / 4 = 255 and 132 * 13 / 8 = 214.5, rounded to 215. At 192 DPI the box is 510 x
        // 430. The height is that of the closed box and the open list together.
        INT w = MulDiv(255, PlatformDpi(), 96), h = MulDiv(215, PlatformDpi(), 96);
        HWND combo =
            CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, host, (HMENU)1019, instance, 0);
        // When creation fails, 0 goes back to the caller; the tests check it with ASSERT_TRUE
        // before they use it.
        if (combo) SendMessage(combo, WM_SETFONT, font, 0);
        return combo;
    }
    // CB_ERR and CB_ERRSPACE are both negative, so any refused line fails here with its text. The
    // fatal assertion leaves only this helper; the calling test goes on.
    void AddPresets(HWND combo) {
        for (const char* p : Presets) ASSERT_GE(SendText(combo, CB_ADDSTRING, 0, p), 0) << p;
    }
    // The combo box's field (its "EDIT" child, id 1001).
    HWND Field(HWND combo) { return GetWindow(combo, GW_CHILD); }
    // The dropped list: the popup owned by the host window.
    HWND ListOf() {
        // Goes through the top-level windows and takes the first one the host owns. The list
        // exists while it is closed too, so a handle from here doesn't mean the list is open; ask
        // CB_GETDROPPEDSTATE or IsWindowVisible for that.
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (GetWindow(h, GW_OWNER) == host) return h;
        return 0;
    }
    // Everything scripted so far happens, and the screen is painted.
    void Run() {
        // The quit is set 100 ticks after the last scripted event, so the loop handles the script
        // before it ends. A Key on a fresh clock, for example, has its events at 1 and 2 and the
        // quit at 102; the next event scripted is at 103.
        clock += 100;
        HeadlessAt(clock, Quit, nullptr);
        MSG m;
        // The loop ends when GetMessage returns 0 for the quit message. TranslateMessage is needed
        // for typing: it makes the characters that the field receives from the key presses.
        while (GetMessage(&m, 0, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Presses and releases one key and returns when its effects are done. It runs a message loop
    // of its own, so it can't be used while DialogBox is running; PresetDialog has Press for that.
    void Key(WORD vk) {
        HeadlessKey(++clock, vk, 1);
        HeadlessKey(++clock, vk, 0);
        Run();
    }
    // Alt goes down before the key and up after it, so the key arrives as a system key with Alt
    // held, which is what Alt+Down and Alt+Up need.
    void AltKey(WORD vk) {
        HeadlessKey(++clock, VK_MENU, 1);
        HeadlessKey(++clock, vk, 1);
        HeadlessKey(++clock, vk, 0);
        HeadlessKey(++clock, VK_MENU, 0);
        Run();
    }
    void MoveTo(POINT p) {
        HeadlessMouseMove(++clock, p.x, p.y);
        Run();
    }
    void Click(POINT p) {
        // HeadlessButton takes no position, so the move before it decides where the click lands.
        // Press and release are both scripted before Run, so the release is already waiting if the
        // press starts a capture.
        HeadlessMouseMove(++clock, p.x, p.y);
        HeadlessButton(++clock, 0, 1);
        HeadlessButton(++clock, 0, 0);
        Run();
    }
    // The middle of the arrow button, in screen coordinates.
    POINT Arrow(HWND combo) {
        // The arrow button is as wide as a scroll bar and sits at the right edge, so its middle is
        // half that width in. The window's rectangle covers only the closed box, not the list, so
        // its vertical middle is the button's too.
        RECT r;
        GetWindowRect(combo, &r);
        return POINT{(INT)(r.right - ListBoxBarWidth() / 2), (INT)((r.top + r.bottom) / 2)};
    }
    // One line's height in the open list, from its size and what it shows.
    INT LineHeight(HWND list, INT shown) {
        // Right only when `shown` is the number of lines the list has room for. A list 119 pixels
        // high with 1-pixel borders that shows 9 lines gives 117 / 9 = 13.
        RECT r;
        GetWindowRect(list, &r);
        return (INT)((r.bottom - r.top - 2 * LookLine()) / shown);
    }
    // The middle of the open list's line `row` (0 at the top), left of any bar.
    POINT ListRow(HWND list, INT shown, INT row) {
        // With a border of 1 and lines of 13 pixels, row 4 is 1 + 4 * 13 + 6 = 59 pixels below the
        // list's top. Rows count from the top line shown, so in a scrolled list row 0 is the line
        // at LB_GETTOPINDEX.
        RECT r;
        GetWindowRect(list, &r);
        INT h = LineHeight(list, shown);
        return POINT{(INT)(r.left + 20), (INT)(r.top + LookLine() + row * h + h / 2)};
    }
    // Counts what the host window has heard from the box made by MakeCombo, whose id is 1019. The
    // number is a running total, so tests compare it with everything notified so far and not with
    // the last step alone.
    int Count(WORD notification) const {
        int n = 0;
        for (const ControlCommand& c : Heard())
            if (c.notification == notification && c.id == 1019) n++;
        return n;
    }
    HFONT font = 0;
    // Time of the latest scripted event. The helpers increase it before each event, which keeps
    // the events in the order they were written.
    DWORD clock = 0;
};

// ---- the lines ----------------------------------------------------------------------

TEST_F(ComboBox, PresetsTakeTheirSortedPlaceIgnoringCase) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    // where each line goes as it comes: the index among those added so far
    const LRESULT places[] = {0, 1, 2, 0, 3, 5, 6, 7, 8};
    // Center Fire goes in at 0 and moves the three earlier lines down. Interfere then lands at 3,
    // between Inhale/Exhale, now at 2, and Ripples, which becomes 4.
    for (size_t i = 0; i < 9; i++) EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, Presets[i]), places[i]) << Presets[i];
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 9);
    for (INT i = 0; i < 9; i++) EXPECT_EQ(NameOf(ComboLine(combo, i)), SortedNames[i]) << i;
    EXPECT_EQ(ComboLine(combo, 1), Presets[0]);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 1, 0), (LRESULT)strlen(Presets[0]));
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
    // The length message answers CB_ERR, so Line gives up before it asks for the text.
    EXPECT_EQ(ComboLine(combo, 9), "<none>");
    // case plays no part: lower-case and upper-case names mix
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, "center ..... [1,1,1,1,1,0,0]"), 0);
    // "RIPPLE " sorts before "Ripples" because a space comes before an s. Ripples was at 5 by now,
    // moved down by the "center" line, so the new line takes that place.
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, "RIPPLE ..... [1,1,1,1,1,0,0]"), 5);
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, "zebra"), 11);
}

TEST_F(ComboBox, WithoutSortLinesStayInTheOrderGiven) {
    HWND combo = MakeCombo(CBS_DROPDOWN | WS_VSCROLL);
    ASSERT_TRUE(combo);
    for (size_t i = 0; i < 9; i++) EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, Presets[i]), (LRESULT)i);
    for (INT i = 0; i < 9; i++) EXPECT_EQ(ComboLine(combo, i), Presets[i]);
    // CB_INSERTSTRING puts a line where it is told, -1 at the end
    EXPECT_EQ(SendText(combo, CB_INSERTSTRING, 2, "third"), 2);
    // The list has ten lines, 0 to 9, after "third" went in, so the end is index 10.
    EXPECT_EQ(SendText(combo, CB_INSERTSTRING, (WPARAM)-1, "last"), 10);
    // Now there are eleven lines and 12 lies beyond the place after the last one, so the line is
    // refused and nothing changes.
    EXPECT_EQ(SendText(combo, CB_INSERTSTRING, 12, "past the end"), CB_ERR);
    EXPECT_EQ(ComboLine(combo, 2), "third");
    EXPECT_EQ(ComboLine(combo, 3), Presets[2]);
    EXPECT_EQ(ComboLine(combo, 10), "last");
}

TEST_F(ComboBox, DuplicatesAreKeptAfterTheLinesEqualToThem) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    // A new line goes behind the whole run of lines equal to it. Default stands at 1, so its copy
    // gets 2 and the upper-case one below gets 3; the comparison ignores case, but the text is
    // kept as it was given.
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, Presets[0]), 2) << "after the Default already there";
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, "DEFAULT ..... [2,38,21,30,20,1,4]"), 3) << "equal but for case";
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 11);
    EXPECT_EQ(ComboLine(combo, 1), Presets[0]);
    EXPECT_EQ(ComboLine(combo, 2), Presets[0]);
    EXPECT_EQ(ComboLine(combo, 3), "DEFAULT ..... [2,38,21,30,20,1,4]");
    EXPECT_EQ(NameOf(ComboLine(combo, 4)), "Inhale/Exhale");
}

TEST_F(ComboBox, ALineWithABracketInItsNameSortsAndIsFound) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    const char* odd = "Rocks [big] ..... [3,30,12,20,20,0,1]";
    // An o after the R puts it behind Ripples, and R comes before S. The bracket has no part in
    // the sorting, though the name holds the same character that opens the numbers.
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, odd), 5) << "between Ripples and Stressed Out";
    EXPECT_EQ(ComboLine(combo, 5), odd);
    EXPECT_EQ(SendText(combo, CB_FINDSTRING, (WPARAM)-1, "rocks [b"), 5);
    EXPECT_EQ(SendText(combo, CB_SELECTSTRING, (WPARAM)-1, "Rocks [big]"), 5);
    // Selecting by a beginning puts the whole line found into the field, not the beginning that
    // was asked for.
    EXPECT_EQ(TextOf(combo), odd);
}

TEST_F(ComboBox, FindStringMatchesABeginningWithoutRegardToCase) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    struct Case {
        INT after;
        const char* prefix;
        LRESULT found;
    };
    // A search starts at the line after `after`, goes round past the end and looks at `after`
    // itself last; -1 starts at the top. {3, "in"} looks at 4 to 8, then from 0 on, and stops at
    // 2. An empty beginning fits the very next line, so {4, ""} gives 5. The last case is one
    // character longer than its line and so fits nothing.
    const Case cases[] = {
        {-1, "default", 1},    {-1, "DEFAULT ..... [2", 1},
        {-1, "in", 2},         {2, "in", 3},
        {3, "in", 2},          {-1, "t", 6},
        {6, "t", 7},           {7, "t", 6},
        {-1, "", 0},           {4, "", 5},
        {-1, "zebra", CB_ERR}, {-1, "efault", CB_ERR},
        {8, "center", 0},      {-1, "wrinkles ..... [2,32,12,26,20,1,4]x", CB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendText(combo, CB_FINDSTRING, (WPARAM)c.after, c.prefix), c.found) << c.after << " " << c.prefix;
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "finding selects nothing";
}

TEST_F(ComboBox, DeletingLinesCountsDownAndMovesTheSelection) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 5, 0), 5);
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 1, 0), 8);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 4) << "the selected line moved up";
    EXPECT_EQ(NameOf(ComboLine(combo, 4)), "Stressed Out");
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 8, 0), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, (WPARAM)-1, 0), CB_ERR);
    // Here the selected line itself goes. The selection becomes none and doesn't pass to the line
    // that moves into its place.
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 4, 0), 7);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "its line is gone";
    EXPECT_EQ(NameOf(TextOf(combo)), "Stressed Out") << "the field keeps its text";
    // the saver's deletion: the first line that begins with the field's text
    SetWindowText(combo, "two for");
    // Default and Stressed Out are gone by now, which leaves seven lines with Two for One at 5.
    // The field holds only "two for", which is enough because the search compares beginnings.
    LRESULT found = SendText(combo, CB_FINDSTRING, (WPARAM)-1, TextOf(combo).c_str());
    ASSERT_EQ(found, 5);
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, (WPARAM)found, 0), 6);
    for (INT i = 0; i < 6; i++) EXPECT_NE(NameOf(ComboLine(combo, i)), "Two for One");
    EXPECT_EQ(SendMessage(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(TextOf(combo), "") << "emptied with the list";
}

TEST_F(ComboBox, SetCurSelPutsTheLineInTheFieldWithoutNotifying) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    HWND field = Field(combo);
    ASSERT_TRUE(field);
    EXPECT_EQ(GetDlgCtrlID(field), 1001);
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(field), Presets[1]);
    EXPECT_EQ(TextOf(combo), Presets[1]);
    EXPECT_EQ(SendMessage(combo, WM_GETTEXTLENGTH, 0, 0), (LRESULT)strlen(Presets[1]));
    // -1 is the way to clear the selection, and CB_ERR is its normal answer, not a sign of
    // failure. The field is emptied too.
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, (WPARAM)-1, 0), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(TextOf(field), "");
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 4, 0), 4);
    // An index past the end clears the selection just as -1 does. The list box differs:
    // LB_SETCURSEL with a bad index keeps the line selected before.
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 9, 0), CB_ERR) << "no such line: none";
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendText(combo, CB_SELECTSTRING, (WPARAM)-1, "wrinkles"), 8);
    EXPECT_EQ(TextOf(combo), Presets[8]);
    EXPECT_EQ(SendText(combo, CB_SELECTSTRING, (WPARAM)-1, "nothing like it"), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 8) << "a failed search keeps the selection";
    // the program's own changes tell the dialog nothing
    EXPECT_EQ(Count(CBN_SELCHANGE), 0);
    EXPECT_EQ(Count(CBN_EDITCHANGE), 0);
}

TEST_F(ComboBox, TheFieldCarriesTheTextLimitAndSelection) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    SetWindowText(combo, "My Preset");
    EXPECT_EQ(TextOf(Field(combo)), "My Preset");
    EXPECT_EQ(Count(CBN_EDITCHANGE), 0) << "not the user's change";
    // The start is in the low word and the end in the high word, and CB_GETEDITSEL packs its
    // answer the same way.
    EXPECT_EQ(SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(3, 6)), TRUE);
    EXPECT_EQ(SendMessage(combo, CB_GETEDITSEL, 0, 0), MAKELONG(3, 6));
    EXPECT_EQ(SendMessage(combo, CB_LIMITTEXT, 12, 0), TRUE);
    SetFocus(combo);
    EXPECT_EQ(GetFocus(), Field(combo)) << "the field takes the focus";
    // Start and end are equal, so nothing is selected and the caret stands behind the nine
    // characters of "My Preset". Typing then adds to the text and replaces nothing.
    SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(9, 9));
    // The limit of 12 leaves room for three more characters, so d and e are turned away. Without
    // Shift the keys type small letters.
    for (WORD vk : {'A', 'B', 'C', 'D', 'E'}) Key(vk);
    EXPECT_EQ(TextOf(combo), "My Presetabc") << "at most 12 characters";
    // One of each notification for the three letters that went in; the two refused ones send
    // nothing.
    EXPECT_EQ(Count(CBN_EDITCHANGE), 3);
    EXPECT_EQ(Count(CBN_EDITUPDATE), 3);
}

// ---- the keyboard -----------------------------------------------------------------------

TEST_F(ComboBox, UpAndDownPickTheNeighbouringLineAndTellTheDialog) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    SetFocus(combo);
    struct Step {
        WORD vk;
        LRESULT selection;
        int notifications; // CBN_SELCHANGE so far
    };
    const Step steps[] = {
        {VK_DOWN, 0, 1}, {VK_DOWN, 1, 2}, {VK_DOWN, 2, 3}, {VK_UP, 1, 4}, {VK_UP, 0, 5}, {VK_UP, 0, 5},
    };
    for (const Step& s : steps) {
        Key(s.vk);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), s.selection);
        EXPECT_EQ(TextOf(combo), ComboLine(combo, (INT)s.selection));
        EXPECT_EQ(Count(CBN_SELCHANGE), s.notifications);
    }
    // Jumps to the last line without a notification, so the count below is still the 5 from the
    // steps above.
    SendMessage(combo, CB_SETCURSEL, 8, 0);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 8) << "the last line stays";
    EXPECT_EQ(Count(CBN_SELCHANGE), 5);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    // the notification carries the combo box's id and handle
    ASSERT_FALSE(Heard().empty());
    // This covers the focus notifications as well as the selection's. Whatever the host heard came
    // under the combo box's own handle, never under that of the field inside it.
    for (const ControlCommand& c : Heard()) EXPECT_EQ(c.control, combo);
}

TEST_F(ComboBox, AltDownAndF4OpenAndCloseTheList) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    SetFocus(combo);
    AltKey(VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    EXPECT_EQ(Count(CBN_DROPDOWN), 1);
    HWND list = ListOf();
    ASSERT_TRUE(list);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetFocus(), Field(combo)) << "the list never takes the focus";
    EXPECT_EQ(GetActiveWindow(), host);
    RECT c, l;
    GetWindowRect(combo, &c);
    GetWindowRect(list, &l);
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.right, c.right) << "as wide as the combo box";
    EXPECT_EQ(l.top, c.bottom) << "right below the field";
    // The 215 pixels count from the top of the closed box, so the list gets only what the closed
    // box leaves of them.
    EXPECT_LE(l.bottom, c.top + MulDiv(215, PlatformDpi(), 96)) << "within the created height";
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 9);
    Key(VK_F4);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    // Closing hides the list and doesn't destroy it, so the handle stays good and the test goes on
    // using it.
    EXPECT_FALSE(IsWindowVisible(list));
    Key(VK_F4);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    EXPECT_EQ(Count(CBN_DROPDOWN), 2);
    AltKey(VK_UP);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(Count(CBN_SELCHANGE), 0) << "opening and closing picks nothing";
}

TEST_F(ComboBox, EnterKeepsTheHighlightedLineAndEscapeTheEarlierOne) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    SendMessage(combo, CB_SETCURSEL, 3, 0);
    SetFocus(combo);
    EXPECT_EQ(SendMessage(combo, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    Key(VK_F4);
    // A dialog asks the focused control for this code before it uses Enter or Escape itself. The
    // field has the focus, so it is the field that must answer differently while the list is open.
    EXPECT_EQ(SendMessage(Field(combo), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS)
        << "an open list wants Enter and Escape";
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 5) << "the arrows pick in the open list too";
    EXPECT_EQ(Count(CBN_SELCHANGE), 2);
    Key(VK_ESCAPE);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3) << "back to the line of before";
    EXPECT_EQ(TextOf(combo), ComboLine(combo, 3));
    EXPECT_EQ(Count(CBN_SELCHANGE), 3);
    Key(VK_F4);
    Key(VK_UP);
    Key(VK_RETURN);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(combo), ComboLine(combo, 2));
    EXPECT_EQ(Count(CBN_SELCHANGE), 4);
    EXPECT_EQ(SendMessage(Field(combo), WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS)
        << "a closed list leaves Enter and Escape to the dialog";
    // Enter settled the choice, so an Escape on the closed list has no earlier line to go back to.
    Key(VK_ESCAPE);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ComboBox, TheDialogHearsTheFocusComeAndGo) {
    HWND combo = MakeCombo();
    HWND other = CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 300, 30, 60, 24, host, (HMENU)IDOK,
                              instance, 0);
    ASSERT_TRUE(combo && other);
    AddPresets(combo);
    SetFocus(combo);
    EXPECT_EQ(Count(CBN_SETFOCUS), 1);
    // SetFocus on the combo box had already passed the focus on to its field. Moving between the
    // two is not entering the box again, so the count stays 1.
    SetFocus(Field(combo));
    EXPECT_EQ(Count(CBN_SETFOCUS), 1) << "still inside";
    Key(VK_F4);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    SetFocus(other);
    EXPECT_EQ(Count(CBN_KILLFOCUS), 1);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0) << "leaving closes the list";
    // The open list holds the mouse capture. If it were kept after closing, mouse messages would
    // still go to a hidden window.
    EXPECT_EQ(GetCapture(), 0);
}

// ---- the mouse ----------------------------------------------------------------------------

TEST_F(ComboBox, AClickOnTheArrowOpensAndAClickOnALinePicksIt) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    Click(Arrow(combo));
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    EXPECT_EQ(GetFocus(), Field(combo)) << "the click brought the focus";
    HWND list = ListOf();
    ASSERT_TRUE(list);
    // The capture lets the list see clicks outside itself, which is how such a click can close it.
    EXPECT_EQ(GetCapture(), list);
    // moving over the list highlights the line under the pointer, picking nothing
    POINT row4 = ListRow(list, 9, 4);
    MoveTo(row4);
    // The list and the combo box keep separate answers: LB_GETCURSEL is the line highlighted,
    // CB_GETCURSEL the line picked. Hovering changes only the first.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    RECT l;
    GetWindowRect(list, &l);
    // Three border widths in from the right edge the preset's text has ended, so this pixel shows
    // the highlight's own colour.
    EXPECT_EQ(DisplayPixel(l.right - 3 * LookLine(), row4.y), Navy) << "right of the text";
    EXPECT_EQ(Count(CBN_SELCHANGE), 0);
    POINT row6 = ListRow(list, 9, 6);
    Click(row6);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 6);
    EXPECT_EQ(TextOf(combo), Presets[6]);
    EXPECT_EQ(Count(CBN_SELCHANGE), 1);
    EXPECT_EQ(GetCapture(), 0);
    // a second click on the arrow opens it again, a third closes it
    Click(Arrow(combo));
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 6) << "the line picked is highlighted";
    Click(Arrow(combo));
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(Count(CBN_SELCHANGE), 1);
    // pressed on the arrow, dragged onto a line and let go there: that line
    POINT arrow = Arrow(combo);
    // The press gets a Run of its own, because the place of a line can be measured only once the
    // list is open. The release is scripted after that.
    HeadlessMouseMove(++clock, arrow.x, arrow.y);
    HeadlessButton(++clock, 0, 1);
    Run();
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    POINT row2 = ListRow(list, 9, 2);
    HeadlessMouseMove(++clock, row2.x, row2.y);
    HeadlessButton(++clock, 0, 0);
    Run();
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(CBN_SELCHANGE), 2);
}

TEST_F(ComboBox, AClickOutsideClosesTheListAndPicksNothing) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    Click(Arrow(combo));
    HWND list = ListOf();
    ASSERT_TRUE(list);
    MoveTo(ListRow(list, 9, 7));
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 7);
    // The box and its list stay within x 20 to 275 and y 30 to 245, so this point is outside both.
    Click(POINT{500, 400});
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1) << "the highlight goes back to the line picked";
    EXPECT_EQ(TextOf(combo), Presets[0]);
    EXPECT_EQ(Count(CBN_SELCHANGE), 0);
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(ComboBox, ALongListScrollsByKeysAndByItsBar) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    for (int i = 0; i < 30; i++) {
        char line[64];
        // Two digits for each number make the sorted order the order of the numbers: "Preset 02"
        // comes before "Preset 10", and line i is found at index i.
        snprintf(line, sizeof line, "Preset %02d ..... [2,32,%d,26,20,1,4]", i, i);
        ASSERT_EQ(SendText(combo, CB_ADDSTRING, 0, line), i);
    }
    SetFocus(combo);
    Key(VK_F4);
    HWND list = ListOf();
    ASSERT_TRUE(list);
    RECT c, l;
    GetWindowRect(combo, &c);
    GetWindowRect(list, &l);
    // What remains of the created height below the closed box.
    INT room = (INT)(c.top + MulDiv(215, PlatformDpi(), 96) - c.bottom);
    EXPECT_LE(l.bottom - l.top, room);
    HWND bar = GetWindow(list, GW_CHILD);
    ASSERT_TRUE(bar) << "a list with WS_VSCROLL has its bar";
    EXPECT_TRUE(IsWindowVisible(bar)) << "more lines than fit";
    RECT b;
    GetWindowRect(bar, &b);
    EXPECT_EQ(b.right, l.right);
    EXPECT_EQ(b.right - b.left, ListBoxBarWidth());
    // the list holds whole lines; Down walks to the last one shown, then scrolls
    INT h = (INT)((ListBoxFitHeight(list, 30000) - 2 * LookLine()) / 30);
    // h comes from asking for a height with far more room than 30 lines need, taking off the
    // borders and dividing by 30. From it follows how many lines the open list really shows.
    INT visible = (INT)((l.bottom - l.top - 2 * LookLine()) / h);
    // The list is made lower than its room where needed, so that no line is cut off at the bottom.
    EXPECT_EQ((l.bottom - l.top - 2 * LookLine()) % h, 0) << "whole lines";
    EXPECT_GT(visible, 5);
    EXPECT_LT(visible, 30);
    for (INT i = 0; i < visible; i++) Key(VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), visible - 1);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), visible);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
    // a click on the bar's down arrow scrolls by a line and keeps the list open
    Click(POINT{(INT)(b.left + (b.right - b.left) / 2), (INT)(b.bottom - ListBoxBarWidth() / 2)});
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 2);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    // The bar needs the mouse while its arrow is pressed. Afterwards the list must have the
    // capture back, or a later click outside would not reach it.
    EXPECT_EQ(GetCapture(), list) << "the list holds the capture again";
    // the page area below the thumb scrolls by a page
    Click(POINT{(INT)(b.left + (b.right - b.left) / 2), (INT)(b.bottom - 2 * ListBoxBarWidth())});
    // A page is as many lines as are shown, but the top line can't go beyond 30 - visible. With 12
    // shown, the top goes from 2 to 14; with 15 shown, 17 is too far and it stops at 15.
    INT paged = 2 + visible < 30 - visible ? (INT)(2 + visible) : (INT)(30 - visible);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), paged);
    EXPECT_EQ(DisplayWritePng("/tmp/moiray-combo-scrolled-96.png"), 1);
    // a line then picked is the one shown there
    Click(ListRow(list, visible, 0));
    // Row 0 on the screen is the top line, so the index picked is `paged`, not 0.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), paged);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
}

TEST_F(ComboBox, AChangeRepaintsOnlyTheComboBox) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    SetFocus(combo);
    // Lets the first painting finish before the marks are made; painted later, the host would wipe
    // them itself and the test would fail for the wrong reason.
    Run();
    // marks on the host around the combo box, which only a repaint of the host would wipe
    HDC dc = GetDC(host);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    RECT c;
    GetWindowRect(combo, &c);
    // Three strips: above, below and left of the closed box. The strip to its right is not marked,
    // so the pixels tested below lie in these three.
    RECT marks[] = {{0, 0, 640, c.top}, {0, c.bottom, 640, 480}, {0, c.top, c.left, c.bottom}};
    for (const RECT& m : marks) FillRect(dc, &m, grey);
    DeleteObject(grey);
    ReleaseDC(host, dc);
    Key(VK_DOWN);
    // Changes the line by message as well as by key. Unlike Key, SendMessage runs no loop, so the
    // Run after it is what lets the painting happen.
    SendMessage(combo, CB_SETCURSEL, 4, 0);
    Run();
    EXPECT_EQ(TextOf(combo), ComboLine(combo, 4));
    EXPECT_EQ(DisplayPixel(5, 5), 0x808080u);
    EXPECT_EQ(DisplayPixel(c.left - 2, (c.top + c.bottom) / 2), 0x808080u);
    EXPECT_EQ(DisplayPixel(300, c.bottom + 5), 0x808080u);
    EXPECT_EQ(DisplayPixel(c.left, c.top), Black) << "the combo box itself is drawn";
}

TEST_F(ComboBox, HidingOrDestroyingTheComboBoxTakesItsListAlong) {
    HWND combo = MakeCombo();
    ASSERT_TRUE(combo);
    AddPresets(combo);
    // Opens the list without the keyboard or the mouse, and without the box having the focus.
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    HWND list = ListOf();
    ASSERT_TRUE(list);
    EXPECT_EQ(GetCapture(), list);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(GetCapture(), 0);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ShowWindow(combo, SW_HIDE);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0) << "hiding the box closes its list";
    EXPECT_FALSE(IsWindowVisible(list));
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0) << "a hidden box does not open";
    ShowWindow(combo, SW_SHOW);
    EXPECT_TRUE(DestroyWindow(combo));
    EXPECT_FALSE(IsWindow(list));
    // and the other way round: the host's end takes the list first, then the combo box
    combo = MakeCombo();
    ASSERT_TRUE(combo);
    // Found while still closed: a new combo box brings a new list, and the earlier handle no
    // longer names a window.
    list = ListOf();
    ASSERT_TRUE(list);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The list is a popup owned by the host and the combo box is its child, so one call ends both,
    // with the list open at the time.
    EXPECT_TRUE(DestroyWindow(host));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_FALSE(IsWindow(combo));
}

// ---- the look ------------------------------------------------------------------------------

// The closed combo box: the field's black frame, the grey button with its
// black arrow; open: the list below in a white box with a black border and
// the line picked in navy with white text. Written to /tmp to be looked at.
TEST_F(ComboBox, LooksClassicClosedAndOpenAtBothDensities) {
    for (int dpi : {96, 192}) {
        Start(dpi);
        // Read after Start, because the width of a line depends on the DPI. The distances below
        // are multiples of it, so the same checks fit both densities.
        INT line = LookLine();
        HWND combo = MakeCombo();
        ASSERT_TRUE(combo);
        AddPresets(combo);
        SendMessage(combo, CB_SETCURSEL, 1, 0);
        Run();
        RECT c;
        GetWindowRect(combo, &c);
        EXPECT_EQ(DisplayPixel(c.left, c.top), Black);
        // The frame's last column from the left. Together with the white pixel one column further
        // in, it pins the frame's width to exactly `line`.
        EXPECT_EQ(DisplayPixel(c.left + line - 1, (c.top + c.bottom) / 2), Black);
        EXPECT_EQ(DisplayPixel(c.left + line, c.bottom - line - 1), White);
        POINT arrow = Arrow(combo);
        EXPECT_EQ(DisplayPixel(arrow.x, arrow.y), Black) << "the arrow's middle";
        EXPECT_EQ(DisplayPixel(c.right - 4 * line, c.top + 3 * line), Face) << "the button's face";
        // the field shows the line in black text
        int ink = 0;
        // Counts black pixels along the middle of the field. The frame gives `line` of them by
        // itself, so asking for more than three times that proves there is text.
        for (INT x = c.left; x < c.left + 60 * line; x++)
            if (DisplayPixel(x, (c.top + c.bottom) / 2) == Black) ink++;
        EXPECT_GT(ink, 3 * line);
        std::string closed = "/tmp/moiray-combo-closed-" + std::to_string(dpi) + ".png";
        EXPECT_EQ(DisplayWritePng(closed.c_str()), 1);

        SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
        Run();
        HWND list = ListOf();
        ASSERT_TRUE(list);
        RECT l;
        GetWindowRect(list, &l);
        EXPECT_EQ(DisplayPixel(l.left, l.top), Black);
        EXPECT_EQ(DisplayPixel(l.right - 1, l.bottom - 1), Black);
        EXPECT_EQ(DisplayPixel(l.left + line - 1, l.bottom - line), Black) << "a border LookLine() wide";
        POINT row0 = ListRow(list, 9, 0), row1 = ListRow(list, 9, 1);
        EXPECT_EQ(DisplayPixel(l.left + line, row0.y), White);
        EXPECT_EQ(DisplayPixel(l.left + line, row1.y), Navy) << "the line picked";
        // The last column before the right border: the highlight spans the full line and not just
        // the text.
        EXPECT_EQ(DisplayPixel(l.right - line - 1, row1.y), Navy) << "across the whole line";
        int white = 0;
        for (INT x = l.left; x < l.left + 60 * line; x++)
            if (DisplayPixel(x, row1.y) == White) white++;
        EXPECT_GT(white, 3 * line) << "its text in white";
        // The bar is there because of WS_VSCROLL, but stays hidden until there are more lines than
        // fit.
        EXPECT_FALSE(IsWindowVisible(GetWindow(list, GW_CHILD))) << "nine lines fit: no bar";
        std::string open = "/tmp/moiray-combo-open-" + std::to_string(dpi) + ".png";
        EXPECT_EQ(DisplayWritePng(open.c_str()), 1);
    }
}

// ---- inside a dialog ------------------------------------------------------------------------

enum : INT { PresetDialogId = 961, IdName = 200, IdPresets = 1019 };

// A small dialog with the setup dialog's preset box: a name field first in
// the tab order, the preset box (its list hangs below the dialog), OK
// (the default) and Cancel.
const DialogItemTemplate PresetItems[] = {
    {IdName, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 9, 10, 100, 12},
    {IdPresets, "COMBOBOX", "", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 9, 30, 170, 132},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 60, 46, 14},
    {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, 60, 46, 14},
};

// What the dialog procedure noted during one run of the dialog, for the test to compare
// afterwards.
struct PresetRun {
    HWND dialog = 0;
    std::vector<std::string> picked; // the selected line, read at each CBN_SELCHANGE
    int editChanges = 0;
};
// Global because the dialog procedure is a plain function and has no fixture to write to. Fresh
// empties it before each run.
PresetRun g_run;

// Fills the box and limits its field at WM_INITDIALOG; reads the selected
// line at CBN_SELCHANGE, as the setup dialog does.
BOOL PresetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // DialogBox returns only when the dialog has ended, so the handle is kept here for the
        // probes that run in the meantime.
        g_run.dialog = dialog;
        for (const char* p : Presets) SendText(GetDlgItem(dialog, IdPresets), CB_ADDSTRING, 0, p);
        // Three characters, so that five typed letters leave "abc" and show whether the limit
        // holds.
        SendDlgItemMessage(dialog, IdPresets, CB_LIMITTEXT, 3, 0);
        // TRUE leaves the first focus to the dialog, which gives it to the first tab stop, the
        // name field. One Tab then leads to the preset box.
        return TRUE;
    case WM_COMMAND:
        // The 16-bit layout: wParam is the control's id alone, and the notification is in the high
        // word of lParam.
        if (wParam == IdPresets && HIWORD(lParam) == CBN_SELCHANGE) {
            HWND box = GetDlgItem(dialog, IdPresets);
            // The selection has already moved when the notification comes, so this reads the new
            // line.
            g_run.picked.push_back(ComboLine(box, (INT)SendMessage(box, CB_GETCURSEL, 0, 0)));
        }
        if (wParam == IdPresets && HIWORD(lParam) == CBN_EDITCHANGE) g_run.editChanges++;
        // The two results tell the test how the dialog ended: 1 for OK, or Enter through the
        // default button; 2 for Cancel or Escape.
        if (wParam == IDOK) EndDialog(dialog, 1);
        if (wParam == IDCANCEL) EndDialog(dialog, 2);
        return TRUE;
    default: return FALSE;
    }
}

// Tests of the box in a modal dialog. Open doesn't return before the dialog ends, so keys, clicks
// and checks are scripted beforehand at fixed times with Press, ClickAt and At. Key, Click and Run
// are no use here, as each runs its own loop and ends it with a quit message.
class PresetDialog : public ComboBox {
protected:
    // A fresh platform at this DPI, nothing heard, no probes.
    void Fresh(int dpi) {
        Start(dpi);
        // Without this, the lines picked at 96 DPI would still be in the list compared at 192.
        g_run = PresetRun{};
        probes.clear();
    }
    INT Open() {
        // Static, so that the address given to PlatformRegisterDialog stays good after Open
        // returns. The fields are filled anew on each call.
        static DialogTemplate t;
        t = DialogTemplate{};
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        t.x = 10;
        t.y = 10;
        t.cx = 190;
        // The preset box begins at 30 and is 132 high with its list, so it reaches down to 162,
        // well past these 84 units. The list can show in full only because it is a window of its
        // own.
        t.cy = 84;
        t.caption = "Presets";
        t.faceName = "MS Sans Serif";
        t.pointSize = 8;
        t.items = PresetItems;
        t.itemCount = (INT)(sizeof PresetItems / sizeof PresetItems[0]);
        // Must come before DialogBox, which is given only the number and finds the template by it.
        PlatformRegisterDialog(MAKEINTRESOURCE(PresetDialogId), &t);
        return DialogBox(instance, MAKEINTRESOURCE(PresetDialogId), host, PresetDialogProc);
    }
    // Times are absolute here. A held key goes down ahead of the key itself and comes up behind
    // it, at the same times, so this counts on events of equal time keeping the order they were
    // scripted in.
    void Press(DWORD at, WORD vk, WORD held = 0) {
        if (held) HeadlessKey(at, held, 1);
        HeadlessKey(at, vk, 1);
        HeadlessKey(at + 1, vk, 0);
        if (held) HeadlessKey(at + 1, held, 0);
    }
    // The click's counterpart of Press, also with absolute times. Probes may call it too, for
    // places known only once the dialog is on the screen.
    void ClickAt(DWORD at, POINT p) {
        HeadlessMouseMove(at, p.x, p.y);
        HeadlessButton(at, 0, 1);
        HeadlessButton(at + 1, 0, 0);
    }
    // fn runs inside the modal loop once the clock has reached `at`
    void At(DWORD at, std::function<void()> fn) {
        // HeadlessAt keeps the address of the stored function until its time comes. Adding to the
        // end of a deque leaves the earlier elements where they are; a vector could move them and
        // leave those addresses dangling.
        probes.push_back(std::move(fn));
        HeadlessAt(
            at, [](void* p) { (*(std::function<void()>*)p)(); }, &probes.back());
    }
    // Good only after WM_INITDIALOG has stored the dialog's handle, so it is called from probes
    // and not while scripting.
    HWND Box() const { return GetDlgItem(g_run.dialog, IdPresets); }
    // The same walk as ListOf, but the owner is now the dialog, the top-level window the box
    // stands in.
    HWND DialogList() const {
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (GetWindow(h, GW_OWNER) == g_run.dialog) return h;
        return 0;
    }
    std::deque<std::function<void()>> probes;
};

// Tab into the box selects its field (the limit stays), the arrows pick
// lines the dialog reads at CBN_SELCHANGE, Enter and Escape close an open
// list without ending the dialog, a click picks a line, and a closed box
// leaves Enter to the dialog's default button.
TEST_F(PresetDialog, KeysAndClicksReachTheBoxAndTheDialogKeepsItsOwn) {
    for (int dpi : {96, 192}) {
        Fresh(dpi);
        Press(10, VK_TAB);
        At(20, [this] {
            EXPECT_EQ(GetParent(GetFocus()), Box()) << "the box's field has the focus";
            EXPECT_EQ(Count(CBN_SETFOCUS), 0) << "the dialog hears it, not the host";
        });
        DWORD t = 30;
        // The letters go down at 32, 34, 36, 38 and 40, and the last comes up at 41, in time for
        // the check at 50.
        for (WORD vk : {'A', 'B', 'C', 'D', 'E'}) Press(t += 2, vk);
        At(50, [] {
            EXPECT_EQ(g_run.editChanges, 3);
            EXPECT_EQ(TextOf(GetDlgItem(g_run.dialog, IdPresets)), "abc") << "the limit outlived the Tab";
        });
        Press(60, VK_DOWN);
        Press(70, VK_DOWN, VK_MENU);
        At(80, [this, dpi] {
            EXPECT_EQ(SendMessage(Box(), CB_GETDROPPEDSTATE, 0, 0), 1);
            HWND list = DialogList();
            ASSERT_TRUE(list);
            RECT d, l;
            GetWindowRect(g_run.dialog, &d);
            GetWindowRect(list, &l);
            EXPECT_GT(l.bottom, d.bottom) << "the list hangs over the dialog's edge";
            std::string path = "/tmp/moiray-combo-dialog-" + std::to_string(dpi) + ".png";
            EXPECT_EQ(DisplayWritePng(path.c_str()), 1);
        });
        Press(90, VK_DOWN);
        Press(100, VK_ESCAPE);
        At(110, [this] {
            ASSERT_TRUE(IsWindow(g_run.dialog)) << "Escape closed only the list";
            EXPECT_EQ(SendMessage(Box(), CB_GETDROPPEDSTATE, 0, 0), 0);
            EXPECT_EQ(SendMessage(Box(), CB_GETCURSEL, 0, 0), 0);
        });
        Press(120, VK_F4);
        Press(130, VK_DOWN);
        Press(140, VK_RETURN);
        At(150, [this] {
            ASSERT_TRUE(IsWindow(g_run.dialog)) << "Enter closed only the list";
            EXPECT_EQ(SendMessage(Box(), CB_GETDROPPEDSTATE, 0, 0), 0);
            EXPECT_EQ(SendMessage(Box(), CB_GETCURSEL, 0, 0), 1);
            RECT r;
            GetWindowRect(Box(), &r);
            // Scripted from inside a probe, as the box has a place on the screen only while the
            // dialog runs. The time must lie ahead of the probe's own 150.
            ClickAt(160, POINT{(INT)(r.right - ListBoxBarWidth() / 2), (INT)((r.top + r.bottom) / 2)});
        });
        At(170, [this] {
            HWND list = DialogList();
            ASSERT_TRUE(list);
            EXPECT_TRUE(IsWindowVisible(list));
            ClickAt(171, ListRow(list, 9, 4));
        });
        At(180, [this] { EXPECT_EQ(SendMessage(Box(), CB_GETDROPPEDSTATE, 0, 0), 0); });
        Press(190, VK_RETURN);
        // The script above, with its checks, runs inside this call. Without the last Enter the
        // dialog would have nothing to end it.
        EXPECT_EQ(Open(), 1) << "Enter on a closed box pressed OK";
        // In order: Down to Center Fire, Down to Default in the open list, Escape back to Center
        // Fire, Down to Default again, and the click on Ripples. Enter at 140 adds nothing, since
        // it only keeps the line.
        const std::vector<std::string> picked = {Presets[3], Presets[0], Presets[3], Presets[0], Presets[2]};
        EXPECT_EQ(g_run.picked, picked);
    }
}

// ---- the list box alone -----------------------------------------------------------------------

class ListBox : public ComboBox {
protected:
    // The id 77 is what ListCount looks for. The default height of 80 pixels is too low for the
    // nine presets, which the scrolling test relies on.
    HWND MakeList(DWORD style, INT x = 20, INT y = 30, INT w = 200, INT h = 80) {
        HWND list =
            CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, host, (HMENU)77, instance, 0);
        if (list) SendMessage(list, WM_SETFONT, font, 0);
        return list;
    }
    int ListCount(WORD notification) const {
        int n = 0;
        for (const ControlCommand& c : Heard())
            if (c.notification == notification && c.id == 77) n++;
        return n;
    }
};

TEST_F(ListBox, SortedAndUnsortedLinesAndTheirErrors) {
    HWND sorted = MakeList(LBS_SORT | WS_BORDER);
    // The first list ends at x 220, so this one stands beside it.
    HWND plain = MakeList(WS_BORDER, 250);
    ASSERT_TRUE(sorted && plain);
    for (size_t i = 0; i < 9; i++) {
        EXPECT_GE(SendText(sorted, LB_ADDSTRING, 0, Presets[i]), 0);
        EXPECT_EQ(SendText(plain, LB_ADDSTRING, 0, Presets[i]), (LRESULT)i);
    }
    for (INT i = 0; i < 9; i++) {
        EXPECT_EQ(NameOf(ListLine(sorted, i)), SortedNames[i]);
        EXPECT_EQ(ListLine(plain, i), Presets[i]);
    }
    struct Case {
        UINT message;
        WPARAM wParam;
        LRESULT result;
    };
    const Case cases[] = {
        {LB_GETCOUNT, 0, 9},
        {LB_GETTEXTLEN, 9, LB_ERR},
        {LB_GETTEXTLEN, (WPARAM)-1, LB_ERR},
        {LB_DELETESTRING, 9, LB_ERR},
        {LB_GETCURSEL, 0, LB_ERR},
        {LB_SETCURSEL, 3, 3},
        {LB_GETCURSEL, 0, 3},
        {LB_SETCURSEL, 9, LB_ERR},
        {LB_GETCURSEL, 0, 3},
        {LB_SETCURSEL, (WPARAM)-1, LB_ERR},
        {LB_GETCURSEL, 0, LB_ERR},
        {LB_SETTOPINDEX, 9, LB_ERR},
        {LB_SETTOPINDEX, 2, LB_OKAY},
        {LB_GETTOPINDEX, 0, 2},
        {LB_DELETESTRING, 0, 8},
        {LB_RESETCONTENT, 0, LB_OKAY},
        {LB_GETCOUNT, 0, 0},
        {LB_GETTOPINDEX, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(sorted, c.message, c.wParam, 0), c.result) << c.message << " " << c.wParam;
    EXPECT_EQ(SendText(plain, LB_FINDSTRING, (WPARAM)-1, "center"), 3);
    EXPECT_EQ(SendText(plain, LB_FINDSTRING, 3, "c"), 3) << "round to where it started";
    EXPECT_EQ(SendText(sorted, LB_FINDSTRING, (WPARAM)-1, "a"), LB_ERR) << "an empty list";
}

// The lines of a list share 64 KB: 255 lines of 255 characters (256 bytes
// with the zero) fit, the 256th does not; a line taken out makes room.
TEST_F(ListBox, TheLinesShareOneHeapAndAFullOneGivesErrSpace) {
    HWND list = MakeList(LBS_SORT);
    HWND combo = MakeCombo();
    ASSERT_TRUE(list && combo);
    // Each line takes 256 bytes with its zero, and 255 of them take 65280. One more would make
    // exactly 65536, which is already too much.
    const std::string long_(255, 'x');
    for (int i = 0; i < 255; i++) {
        ASSERT_GE(SendText(list, LB_ADDSTRING, 0, long_.c_str()), 0) << i;
        ASSERT_GE(SendText(combo, CB_ADDSTRING, 0, long_.c_str()), 0) << i;
    }
    // Adding and inserting are both refused, in the list box and in the combo box, with the error
    // for lack of room and not the general one.
    EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, long_.c_str()), LB_ERRSPACE);
    EXPECT_EQ(SendText(list, LB_INSERTSTRING, 0, long_.c_str()), LB_ERRSPACE);
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, long_.c_str()), CB_ERRSPACE);
    EXPECT_EQ(SendText(combo, CB_INSERTSTRING, 0, long_.c_str()), CB_ERRSPACE);
    // Needs 6 bytes with its zero, so it still fits, and it sorts before the lines of x. The list
    // now has 256 lines: the limit is on bytes, not on their number.
    EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, "short"), 0) << "255 bytes are left";
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 256);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 255);
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 254);
    // The deletion gave back the 256 bytes needed. The line equals the 254 still there, so it goes
    // behind them.
    EXPECT_EQ(SendText(combo, CB_ADDSTRING, 0, long_.c_str()), 254);
    EXPECT_EQ(SendMessage(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, long_.c_str()), 0) << "emptied, all the heap is free";
}

TEST_F(ListBox, ClicksAndKeysSelectAndNotify) {
    HWND list = MakeList(LBS_NOTIFY | WS_BORDER | WS_VSCROLL);
    ASSERT_TRUE(list);
    for (size_t i = 0; i < 9; i++) SendText(list, LB_ADDSTRING, 0, Presets[i]);
    Run();
    RECT r;
    GetWindowRect(list, &r);
    HWND bar = GetWindow(list, GW_CHILD);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(IsWindowVisible(bar)) << "nine lines do not fit in 80 pixels";
    // line 2's middle: the height of a line from a list just tall enough for it
    INT h = ListBoxFitHeight(list, 1000) - 2 * LookLine();
    // The 1000 pixels asked for above leave room for all nine lines, so without the borders the
    // height divides into nine equal ones.
    h = (INT)(h / 9);
    Click(POINT{(INT)(r.left + 30), (INT)(r.top + LookLine() + 2 * h + h / 2)});
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ListCount(LBN_SELCHANGE), 1);
    // The list box holds the mouse only while the button is down, unlike an open combo list, which
    // keeps it until it closes.
    EXPECT_EQ(GetCapture(), 0);
    // Down goes from 2 to 3 and End to 8, each with its own notification, which makes three with
    // the click.
    Key(VK_DOWN);
    Key(VK_END);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 8);
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0) << "the selection is scrolled into view";
    EXPECT_EQ(ListCount(LBN_SELCHANGE), 3);
    Key(VK_HOME);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    Key('W');
    EXPECT_EQ(NameOf(ListLine(list, (INT)SendMessage(list, LB_GETCURSEL, 0, 0))), "Wrinkles")
        << "a letter finds its line";
    EXPECT_EQ(ListCount(LBN_SELCHANGE), 5);
    EXPECT_EQ(SendMessage(list, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
    // the selected line is navy, a border frames the box
    Run();
    EXPECT_EQ(DisplayPixel(r.left, r.top), Black);
}

} // namespace
