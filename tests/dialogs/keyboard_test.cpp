// The dialog keyboard: Tab order, groups and their arrows, Enter and
// Escape, the default push button, mnemonics with and without Alt.
#include "dialogs/dialog_fixture.h"

namespace {

// These tests script keys and callbacks on the headless clock, open a modal dialog, and compare
// what the callbacks saw with the expected focus, button states and commands. Since opening the
// dialog blocks until it ends, everything is queued beforehand, and a test ends the dialog itself
// unless a key does. Results leave the callbacks through static variables, or through the record
// that Seen() returns, which the dialog's handler also shares. Some tests open the fixture's
// dialog, and two register small templates with window classes of their own.
class Keyboard : public DialogTest {};

// The focus after each key, from the first tab stop on.
struct Step {
    WORD vk;
    // The modifier key held down during the press: VK_SHIFT to go backwards, 0 for none.
    WORD held;
    INT focus; // the id that has the focus afterwards
};

// Queues each key 100 ms after the one before and reads the focus 50 ms after each key, then runs
// the dialog and returns the ids in order. With two steps the keys fall at 100 and 200, the
// readings at 150 and 250, and the dialog ends at 300.
std::vector<INT> FocusAfter(Keyboard* t, const std::vector<Step>& steps) {
    // Static so that the callback can reach it without a capture; it outlives the call, hence the
    // clearing before each run.
    static std::vector<INT> seen;
    seen.clear();
    DWORD at = 100;
    for (const Step& s : steps) {
        t->Press(at, s.vk, s.held);
        t->At(at + 50, [] { seen.push_back(GetDlgCtrlID(GetFocus())); });
        at += 100;
    }
    // By now the time is 50 ms past the last reading, so the dialog cannot close before that
    // reading is taken.
    t->At(at, [] { EndDialog(Seen().dialog, 0); });
    t->Open();
    return seen;
}

TEST_F(Keyboard, TabVisitsTheTabStopsInTemplateOrder) {
    // Six steps forward make the full round from Sound back to Sound, and six with Shift make the
    // same round in reverse.
    const std::vector<Step> steps = {
        {VK_TAB, 0, IdMedium},   // the radio group is entered at its checked button
        {VK_TAB, 0, IdLongWait}, // the rest of the group is no stop
        {VK_TAB, 0, IdPreview},        {VK_TAB, 0, IDOK},
        {VK_TAB, 0, IDCANCEL}, // Help is disabled
        {VK_TAB, 0, IdSound},  // round again
        {VK_TAB, VK_SHIFT, IDCANCEL},  {VK_TAB, VK_SHIFT, IDOK},
        {VK_TAB, VK_SHIFT, IdPreview}, {VK_TAB, VK_SHIFT, IdLongWait},
        {VK_TAB, VK_SHIFT, IdMedium},  {VK_TAB, VK_SHIFT, IdSound},
    };
    std::vector<INT> want;
    for (const Step& s : steps) want.push_back(s.focus);
    EXPECT_EQ(FocusAfter(this, steps), want);
}

TEST_F(Keyboard, ArrowsMoveWithinTheGroupAndCheckTheRadioButtons) {
    static std::vector<std::vector<UINT>> checks;
    checks.clear();
    const std::vector<Step> steps = {
        {VK_TAB, 0, IdMedium}, {VK_DOWN, 0, IdFast},   {VK_DOWN, 0, IdSlow}, // round within the group
        {VK_UP, 0, IdFast},    {VK_LEFT, 0, IdMedium}, {VK_RIGHT, 0, IdFast},
    };
    // Notes all three states while the click is being reported, so the buttons must already have
    // changed when the parent hears of it. Returning 0 leaves the message to the usual handling,
    // and the command still reaches Seen().commands, which is checked below.
    Seen().handler = [](HWND d, UINT m, WPARAM w, LPARAM l, BOOL*) {
        // The range test needs the ids of the radio group to run in sequence from IdSlow to
        // IdFast.
        if (m == WM_COMMAND && w >= IdSlow && w <= IdFast)
            checks.push_back(
                {IsDlgButtonChecked(d, IdSlow), IsDlgButtonChecked(d, IdMedium), IsDlgButtonChecked(d, IdFast)});
        return 0;
    };
    std::vector<INT> want;
    for (const Step& s : steps) want.push_back(s.focus);
    EXPECT_EQ(FocusAfter(this, steps), want);
    // Columns are Slow, Medium, Fast. There are five rows for six steps, because the Tab that
    // enters the group at Medium clicks nothing. The first Down gives {0, 0, 1} for Fast, and the
    // second wraps round to Slow with {1, 0, 0}.
    const std::vector<std::vector<UINT>> wantChecks = {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(checks, wantChecks) << "each arrow checks the button it reaches, and only that one";
    std::vector<WPARAM> ids;
    for (auto& c : Seen().commands) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<WPARAM>{IdFast, IdSlow, IdFast, IdMedium, IdFast}));
}

TEST_F(Keyboard, ArrowsStayInsideAGroupOfOne) {
    EXPECT_EQ(FocusAfter(this, {{VK_DOWN, 0, IdSound}, {VK_RIGHT, 0, IdSound}}), (std::vector<INT>{IdSound, IdSound}));
    EXPECT_FALSE(IsDlgButtonChecked(Seen().dialog, IdSound)) << "an arrow does not click a check box";
}

TEST_F(Keyboard, FocusOnTheFirstTabStopAfterANonzeroInitDialog) {
    static INT first = 0, focusAtStart = 0;
    Seen().handler = [](HWND d, UINT m, WPARAM w, LPARAM, BOOL*) {
        // WM_INITDIALOG carries in wParam the control that is about to get the focus, so this is
        // the dialog's choice before the focus is read at 10.
        if (m == WM_INITDIALOG) first = GetDlgCtrlID((HWND)w);
        return 0;
    };
    At(10, [] {
        focusAtStart = FocusId();
        EndDialog(Seen().dialog, 0);
    });
    Open();
    EXPECT_EQ(first, IdSound) << "WM_INITDIALOG's wParam";
    EXPECT_EQ(focusAtStart, IdSound);
}

TEST_F(Keyboard, InitDialogAnsweringZeroKeepsTheFocusItSet) {
    static INT focusAtStart = 0;
    Seen().handler = [](HWND d, UINT m, WPARAM, LPARAM, BOOL* r) {
        if (m != WM_INITDIALOG) return 0;
        // The handler answers this message itself, so it also records the dialog that the callback
        // at 10 needs in order to close it.
        Seen().dialog = d;
        SetFocus(GetDlgItem(d, IdPreview));
        *r = FALSE;
        // 1 says the message was answered here, and the FALSE stored through r is the answer the
        // dialog gets: leave the focus alone.
        return 1;
    };
    At(10, [] {
        focusAtStart = FocusId();
        EndDialog(Seen().dialog, 0);
    });
    Open();
    EXPECT_EQ(focusAtStart, IdPreview);
}

TEST_F(Keyboard, EnterPressesTheDefaultAndEscapeCancels) {
    Press(100, VK_RETURN);
    EXPECT_EQ(Open(), ResultOk);
    ASSERT_EQ(Seen().commands.size(), 1u);
    EXPECT_EQ(Seen().commands[0].id, IDOK);
    EXPECT_EQ(Seen().commands[0].notification, BN_CLICKED);

    // The record carries over from one opening to the next; without clearing, the count below
    // would include the IDOK from the first dialog.
    Seen().commands.clear();
    // The clock has moved on while the first dialog ran, so the second key is timed from now and
    // not from zero.
    Press(HeadlessClock() + 100, VK_ESCAPE);
    EXPECT_EQ(Open(), ResultCancel);
    ASSERT_EQ(Seen().commands.size(), 1u);
    EXPECT_EQ(Seen().commands[0].id, IDCANCEL);
}

TEST_F(Keyboard, EnterOnAFocusedPushButtonPressesThatOne) {
    // Preview is reached by Tab, then Enter presses it, not OK
    Press(100, VK_TAB);
    // The three Tabs go from Sound to Medium, to Long Wait and to Preview.
    Press(200, VK_TAB);
    Press(300, VK_TAB);
    Press(400, VK_RETURN);
    // Pressing Preview does not end the dialog, so it is closed here.
    At(500, [] { EndDialog(Seen().dialog, 0); });
    Open();
    ASSERT_EQ(Seen().commands.size(), 1u);
    EXPECT_EQ(Seen().commands[0].id, IdPreview);
}

TEST_F(Keyboard, ADisabledDefaultButtonDoesNothing) {
    Seen().handler = [](HWND d, UINT m, WPARAM, LPARAM, BOOL*) {
        if (m == WM_INITDIALOG) EnableWindow(GetDlgItem(d, IDOK), FALSE);
        return 0;
    };
    Press(100, VK_RETURN);
    // The result 5 comes from this timed close, so getting it back shows that Enter at 100 left
    // the dialog open.
    At(200, [] { EndDialog(Seen().dialog, 5); });
    EXPECT_EQ(Open(), 5);
    EXPECT_TRUE(Seen().commands.empty());
}

TEST_F(Keyboard, TheDefaultButtonFollowsTheFocusAndDmSetDefId) {
    // Index 0 is the state at the start, 1 with the focus on Preview, 2 with the focus on the
    // check box after DM_SETDEFID.
    static LONG defStyleOk[3], defStylePreview[3];
    static LRESULT defId[2];
    auto styles = [](int i) {
        // The mask keeps only the button's type, so that window styles such as WS_TABSTOP do not
        // disturb the comparison.
        defStyleOk[i] = GetWindowLong(GetDlgItem(Seen().dialog, IDOK), GWL_STYLE) & BS_TYPEMASK;
        defStylePreview[i] = GetWindowLong(GetDlgItem(Seen().dialog, IdPreview), GWL_STYLE) & BS_TYPEMASK;
    };
    At(10, [styles] {
        defId[0] = SendMessage(Seen().dialog, DM_GETDEFID, 0, 0);
        styles(0);
        SetFocus(GetDlgItem(Seen().dialog, IdPreview));
    });
    At(20, [styles] {
        // Read before the focus moves again, since the next line takes it off Preview.
        styles(1);
        // A check box is no push button, so with the focus here Enter goes to the default that
        // DM_SETDEFID names and not to a focused button.
        SetFocus(GetDlgItem(Seen().dialog, IdSound));
        SendMessage(Seen().dialog, DM_SETDEFID, IdPreview, 0);
        defId[1] = SendMessage(Seen().dialog, DM_GETDEFID, 0, 0);
        styles(2);
    });
    Press(30, VK_RETURN);
    At(40, [] { EndDialog(Seen().dialog, 0); });
    Open();
    // DM_GETDEFID returns the id in the low word and DC_HASDEFID in the high word.
    EXPECT_EQ(defId[0], MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(defStyleOk[0], (LONG)BS_DEFPUSHBUTTON);
    EXPECT_EQ(defStylePreview[0], (LONG)BS_PUSHBUTTON);
    EXPECT_EQ(defStyleOk[1], (LONG)BS_PUSHBUTTON) << "the focused push button is drawn as the default";
    EXPECT_EQ(defStylePreview[1], (LONG)BS_DEFPUSHBUTTON);
    EXPECT_EQ(defId[1], MAKELONG(IdPreview, DC_HASDEFID));
    EXPECT_EQ(defStyleOk[2], (LONG)BS_PUSHBUTTON) << "the old default loses its heavy border";
    EXPECT_EQ(defStylePreview[2], (LONG)BS_DEFPUSHBUTTON);
    ASSERT_EQ(Seen().commands.size(), 1u);
    EXPECT_EQ(Seen().commands[0].id, IdPreview) << "Enter presses the new default";
}

TEST_F(Keyboard, NextDlgCtlMovesTheFocus) {
    static INT seen[3];
    At(10, [] {
        HWND d = Seen().dialog;
        // With lParam 0, a wParam of 0 moves to the next tab stop and any other value to the
        // previous one; with lParam TRUE, wParam is the window to focus. So the focus goes from
        // Sound to Medium, back to Sound, then straight to Cancel.
        SendMessage(d, WM_NEXTDLGCTL, 0, 0);
        seen[0] = FocusId();
        SendMessage(d, WM_NEXTDLGCTL, 1, 0);
        seen[1] = FocusId();
        SendMessage(d, WM_NEXTDLGCTL, GetDlgItem(d, IDCANCEL), TRUE);
        seen[2] = FocusId();
        EndDialog(d, 0);
    });
    Open();
    EXPECT_EQ(seen[0], IdMedium);
    EXPECT_EQ(seen[1], IdSound);
    EXPECT_EQ(seen[2], IDCANCEL);
}

struct MnemonicCase {
    int tabFirst; // Tab once before, so that the focus starts on Medium
    WORD held;    // VK_MENU for Alt, 0 for the letter alone
    WORD letter;
    INT focus;   // who has the focus afterwards
    INT clicked; // the command heard, 0 for none
    UINT soundChecked;
};

TEST_F(Keyboard, MnemonicsWithAndWithoutAlt) {
    const MnemonicCase cases[] = {
        {0, VK_MENU, 'S', IdSound, IdSound, 1}, // a check box is clicked
        {0, VK_MENU, 'F', IdFast, IdFast, 0},   // a radio button is clicked
        {0, 0, 'M', IdMedium, IdMedium, 0},     // the letter alone: no control here takes characters
        {0, VK_MENU, 'D', IdLongWait, 0, 0},    // a label gives the focus to the control after it
        {0, VK_MENU, 'P', IdPreview, IdPreview, 0}, {0, VK_MENU, 'H', IdSound, 0, 0}, // Help is disabled
        {0, VK_MENU, 'Q', IdSound, 0, 0},                                             // nobody has Q
        {1, VK_MENU, 'T', IdSound, 0, 0}, // the label before Sound: the focus goes to Sound
        {1, 0, 'S', IdSound, IdSound, 1}, // from a radio button, the letter alone as well
    };
    for (const MnemonicCase& c : cases) {
        // A WORD prints as a number, so a failure in the S row is labelled 83.
        SCOPED_TRACE(c.letter);
        Seen().commands.clear();
        static INT focus;
        static UINT sound;
        // Each case opens a new dialog on a clock that keeps running. The optional Tab comes 50 ms
        // before the letter and the reading 50 ms after it.
        DWORD at = HeadlessClock() + 100;
        if (c.tabFirst) Press(at - 50, VK_TAB);
        Press(at, c.letter, c.held);
        At(at + 50, [] {
            focus = FocusId();
            sound = IsDlgButtonChecked(Seen().dialog, IdSound);
            EndDialog(Seen().dialog, 0);
        });
        Open();
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(sound, c.soundChecked);
        if (c.clicked) {
            ASSERT_EQ(Seen().commands.size(), 1u);
            EXPECT_EQ(Seen().commands[0].id, (WPARAM)c.clicked);
        } else {
            EXPECT_TRUE(Seen().commands.empty());
        }
    }
}

// A control that takes characters keeps the letters; Alt still works.
LRESULT TypingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // This answer tells the dialog to leave plain letters to the control instead of searching for
    // a mnemonic.
    if (m == WM_GETDLGCODE) return DLGC_WANTCHARS;
    if (m == WM_CHAR) {
        char text[32];
        // At most 30 characters and the terminator are copied, so n is at most 30 and the new
        // character and its terminator fit at indices 30 and 31.
        INT n = GetWindowText(w, text, sizeof text - 1);
        text[n] = (char)wp;
        text[n + 1] = 0;
        SetWindowText(w, text);
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

TEST_F(Keyboard, LettersGoToAControlThatWantsCharacters) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = TypingProc;
    wc.lpszClassName = "Typing";
    ASSERT_TRUE(RegisterClass(&wc));
    static const DialogItemTemplate items[] = {
        {1, "Typing", "", WS_TABSTOP, 4, 4, 60, 12},
        {IdSound, "BUTTON", "&Sound", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 20, 60, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 36, 40, 14},
    };
    // The last number is the count of items and must match the array above.
    static DialogTemplate t = {
        WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 100, 60, "Typing", "MS Sans Serif", 8, items, 3};
    PlatformRegisterDialog(MAKEINTRESOURCE(901), &t);
    static char typed[16];
    static UINT soundAfterS, soundAfterAltS;
    Press(100, 'S');
    At(150, [] {
        GetDlgItemText(Seen().dialog, 1, typed, sizeof typed);
        soundAfterS = IsDlgButtonChecked(Seen().dialog, IdSound);
    });
    Press(200, 'S', VK_MENU);
    At(250, [] {
        soundAfterAltS = IsDlgButtonChecked(Seen().dialog, IdSound);
        EndDialog(Seen().dialog, 0);
    });
    DialogBox(instance, MAKEINTRESOURCE(901), 0, TestDialogProc);
    // The key without Shift arrives as a lower-case character, and the Alt+S that follows adds
    // nothing.
    EXPECT_STREQ(typed, "s");
    EXPECT_EQ(soundAfterS, 0u);
    EXPECT_EQ(soundAfterAltS, 1u);
}

// A control of its own that answers DLGC_HASSETSEL and writes down each
// message with EM_SETSEL's number, which is not an edit control's message
// to it.
int g_setSelHeard;
LRESULT SelectingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // DLGC_HASSETSEL is the answer by which a control claims to take EM_SETSEL, so this control
    // tests that the dialog does not go by that answer alone.
    if (m == WM_GETDLGCODE) return DLGC_HASSETSEL | DLGC_WANTCHARS;
    if (m == EM_SETSEL) g_setSelHeard++;
    return DefWindowProc(w, m, wp, lp);
}

TEST_F(Keyboard, TabSelectsTheTextOfEditControlsAndSendsOthersNoSelection) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = SelectingProc;
    wc.lpszClassName = "Selecting";
    ASSERT_TRUE(RegisterClass(&wc));
    enum : INT { IdSelecting = 201, IdEdit = 202, IdCombo = 203 };
    // Array order is tab order: from Sound, the three Tabs reach the Selecting control, the edit
    // control and the combo box.
    static const DialogItemTemplate items[] = {
        {IdSound, "BUTTON", "&Sound", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 4, 60, 12},
        {IdSelecting, "Selecting", "", WS_TABSTOP, 4, 20, 60, 12},
        {IdEdit, "EDIT", "abc", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 4, 36, 60, 12},
        {IdCombo, "COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 4, 52, 60, 60},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 4, 40, 14},
    };
    static DialogTemplate t = {
        WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 120, 80, "Selecting", "MS Sans Serif", 8, items, 5};
    PlatformRegisterDialog(MAKEINTRESOURCE(902), &t);
    g_setSelHeard = 0;
    static int heardAtControl;
    static DWORD editSel, comboSel;
    static char comboText[16];
    At(50, [] {
        HWND combo = GetDlgItem(Seen().dialog, IdCombo);
        SendMessage(combo, CB_LIMITTEXT, 3, 0);
        // The text goes to the combo box's child, its edit field, before any Tab, so that there is
        // something to select; two characters stay under the limit of 3.
        SetWindowText(GetWindow(combo, GW_CHILD), "ab");
    });
    Press(100, VK_TAB);
    // Copied while the focus is on the Selecting control, before the next Tab moves it away.
    At(150, [] { heardAtControl = g_setSelHeard; });
    Press(200, VK_TAB);
    At(250, [] { editSel = (DWORD)SendDlgItemMessage(Seen().dialog, IdEdit, EM_GETSEL, 0, 0); });
    Press(300, VK_TAB);
    At(350, [] { comboSel = (DWORD)SendDlgItemMessage(Seen().dialog, IdCombo, CB_GETEDITSEL, 0, 0); });
    // typing replaces the selected field, up to the limit
    Press(400, 'X');
    Press(410, 'Y');
    Press(420, 'Z');
    Press(430, 'W');
    At(500, [] {
        GetWindowText(GetWindow(GetDlgItem(Seen().dialog, IdCombo), GW_CHILD), comboText, sizeof comboText);
        EndDialog(Seen().dialog, 0);
    });
    EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(902), 0, TestDialogProc), 0);
    EXPECT_EQ(heardAtControl, 0) << "a control that is no edit control hears no EM_SETSEL";
    // EM_GETSEL packs the start in the low word and the end in the high word, so all of "abc" is 0
    // to 3.
    EXPECT_EQ(editSel, (DWORD)MAKELONG(0, 3)) << "the edit control's text is all selected";
    EXPECT_EQ(comboSel, (DWORD)MAKELONG(0, 2)) << "so is the combo box's field";
    EXPECT_STREQ(comboText, "xyz") << "which keeps its limit";
}

} // namespace
