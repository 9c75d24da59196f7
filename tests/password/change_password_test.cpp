// The change-password dialog, run as the setup dialog runs it: set mode and
// change mode at the opening, the enabling rules and the default button, the
// OK check with its messages, the limit of the boxes, and help by "&Help"
// and by F1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

#include "password/password_fixture.h"
#include "shell/shell.h"

namespace {

class ChangeDialog : public PasswordTest {
protected:
    void SetUp() override {
        PasswordTest::SetUp();
        HelpHookInstall(instance);
        pages = profileDir + "/help";
        mkdir(pages.c_str(), 0700);
        WriteFile(pages + "/control-9000.html", "<p>The screen-saver password</p>");
        setenv("MOIRAY_HELPDIR", pages.c_str(), 1);
    }
    void TearDown() override {
        HelpHookRemove();
        unsetenv("MOIRAY_HELPDIR");
        PasswordTest::TearDown();
    }

    // Run the dialog as the setup dialog does; its result.
    INT Open() {
        INT result = DialogBox(instance, MAKEINTRESOURCE(DLG_CHANGEPASSWORD), 0, DLGCHANGEPASSWORD);
        return result;
    }
    // Probes inside the dialog's modal loop once the clock has reached `at`.
    void At(DWORD at, std::function<void()> fn) {
        probes.push_back(std::move(fn));
        HeadlessAt(
            at, [](void* p) { (*(std::function<void()>*)p)(); }, &probes.back());
    }
    // The dialog that runs (the one with box 105).
    static HWND Dialog() {
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && GetDlgItem(w, IDC_NEWPASSWORD)) return w;
        return 0;
    }
    // A message box over the dialog: the active window, not the dialog, with
    // an OK button; 0 when none.
    static HWND MessageBoxShown() {
        HWND active = GetActiveWindow();
        return active && active != Dialog() && GetDlgItem(active, IDOK) && !GetDlgItem(active, IDC_NEWPASSWORD) ? active
                                                                                                                : 0;
    }
    static std::string TextOf(HWND window) {
        char text[512] = {};
        GetWindowText(window, text, sizeof text);
        return text;
    }
    // A message box's text, and its icon (0 for none): its static controls.
    static std::string MessageText(HWND box) {
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) && !IsIcon(c) && !TextOf(c).empty())
                return TextOf(c);
        return "";
    }
    static HICON MessageIcon(HWND box) {
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsIcon(c)) return (HICON)SendMessage(c, STM_GETICON, 0, 0);
        return 0;
    }
    static int IsIcon(HWND c) {
        return (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) &&
               ((DWORD)GetWindowLong(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    }
    static int Enabled(INT id) { return IsWindowEnabled(GetDlgItem(Dialog(), id)) ? 1 : 0; }
    static INT Length(INT id) { return GetWindowTextLength(GetDlgItem(Dialog(), id)); }
    static INT DefaultId() {
        LRESULT def = SendMessage(Dialog(), DM_GETDEFID, 0, 0);
        return HIWORD(def) == DC_HASDEFID ? (INT)LOWORD(def) : 0;
    }
    static INT FocusId() { return GetDlgCtrlID(GetFocus()); }

    std::string pages;
    std::deque<std::function<void()>> probes;
};

TEST_F(ChangeDialog, SetModeOpensOnNewPasswordWithCancelAsDefault) {
    int opened = 0, typed = 0, cleared = 0;
    At(10, [&] {
        ASSERT_NE(Dialog(), 0);
        EXPECT_EQ(TextOf(Dialog()), "Change Password");
        EXPECT_EQ(Enabled(IDC_OLDPASSWORD), 0);
        EXPECT_EQ(Enabled(IDC_OLDPASSWORD_LABEL), 0);
        EXPECT_EQ(Enabled(IDC_NEWPASSWORD), 1);
        EXPECT_EQ(Enabled(IDC_RETYPEPASSWORD), 1);
        EXPECT_EQ(Enabled(IDOK), 0);
        EXPECT_EQ(DefaultId(), IDCANCEL);
        EXPECT_EQ(FocusId(), IDC_NEWPASSWORD);
        opened = 1;
    });
    TapKey(20, 'A');
    At(30, [&] {
        EXPECT_EQ(Enabled(IDOK), 1);
        EXPECT_EQ(DefaultId(), IDOK);
        typed = 1;
    });
    TapKey(40, VK_BACK);
    At(50, [&] {
        EXPECT_EQ(Enabled(IDOK), 0);
        EXPECT_EQ(DefaultId(), IDCANCEL);
        cleared = 1;
    });
    TapKey(60, VK_RETURN); // Enter is Cancel now
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(opened + typed + cleared, 3);
    EXPECT_EQ(StoredValue(), "");
}

TEST_F(ChangeDialog, ChangeModeOpensOnOldPasswordAndItsFirstLetterEnablesTheRest) {
    ASSERT_EQ(StorePassword("Secret7"), 1);
    std::string stored = StoredValue();
    int opened = 0, typed = 0, kept = 0;
    At(10, [&] {
        EXPECT_EQ(std::string(StoredPassword), stored);
        for (INT id : {IDC_NEWPASSWORD, IDC_NEWPASSWORD_LABEL, IDC_RETYPEPASSWORD, IDC_RETYPEPASSWORD_LABEL})
            EXPECT_EQ(Enabled(id), 0) << id;
        EXPECT_EQ(Enabled(IDC_OLDPASSWORD), 1);
        EXPECT_EQ(Enabled(IDC_OLDPASSWORD_LABEL), 1);
        EXPECT_EQ(Enabled(IDOK), 1);
        EXPECT_EQ(DefaultId(), IDOK);
        EXPECT_EQ(FocusId(), IDC_OLDPASSWORD);
        opened = 1;
    });
    TapKey(20, 'S');
    At(30, [&] {
        for (INT id : {IDC_NEWPASSWORD, IDC_NEWPASSWORD_LABEL, IDC_RETYPEPASSWORD, IDC_RETYPEPASSWORD_LABEL})
            EXPECT_EQ(Enabled(id), 1) << id;
        typed = 1;
    });
    TapKey(40, VK_TAB);
    TapKey(50, 'N'); // into New Password
    TapKey(60, VK_TAB, VK_SHIFT);
    TapKey(70, VK_END);
    TapKey(80, VK_BACK); // Old Password empty again
    At(90, [&] {
        EXPECT_EQ(Enabled(IDC_NEWPASSWORD), 0);
        EXPECT_EQ(Enabled(IDC_RETYPEPASSWORD), 0);
        EXPECT_EQ(Length(IDC_NEWPASSWORD), 1); // the text of a disabled box is kept
        kept = 1;
    });
    TapKey(100, VK_ESCAPE);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(opened + typed + kept, 3);
    EXPECT_EQ(StoredValue(), stored);
}

// OK, in either mode: the boxes' texts, what the dialog does and what is stored.
struct OkCase {
    const char* what;
    const char* stored; // the password stored before ("" for none: set mode)
    const char* oldText;
    const char* newText;
    const char* retyped;
    const char* message; // the start of the message shown, 0 for none: the dialog ends with 1
    const char* opens;   // after OK: the password the stored value is for ("" none, 0: unchanged)
};

void PrintTo(const OkCase& c, std::ostream* os) { *os << c.what; }

class ChangeOk : public ChangeDialog, public ::testing::WithParamInterface<OkCase> {};

TEST_P(ChangeOk, StoresOrSaysWhatIsWrong) {
    const OkCase& c = GetParam();
    if (*c.stored) {
        ASSERT_EQ(StorePassword(c.stored), 1);
    }
    std::string before = StoredValue();
    At(10, [&] {
        // the boxes filled as typing would (each change runs the enabling rules)
        if (*c.stored) SetDlgItemText(Dialog(), IDC_OLDPASSWORD, c.oldText);
        SetDlgItemText(Dialog(), IDC_NEWPASSWORD, c.newText);
        SetDlgItemText(Dialog(), IDC_RETYPEPASSWORD, c.retyped);
        SendMessage(Dialog(), WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(Dialog(), IDOK), BN_CLICKED));
    });
    int messageSeen = 0, afterSeen = 0;
    if (c.message) {
        At(20, [&] {
            HWND box = MessageBoxShown();
            ASSERT_NE(box, 0) << c.what;
            EXPECT_EQ(TextOf(box), "Change Password");
            EXPECT_EQ(MessageText(box).rfind(c.message, 0), 0u) << MessageText(box);
            EXPECT_EQ(MessageIcon(box), LoadIcon(0, IDI_HAND));
            messageSeen = 1;
        });
        TapKey(30, VK_RETURN); // the message's OK
        At(40, [&] {
            ASSERT_NE(Dialog(), 0);
            EXPECT_EQ(MessageBoxShown(), 0);
            EXPECT_EQ(Length(IDC_NEWPASSWORD), 0);
            EXPECT_EQ(Length(IDC_RETYPEPASSWORD), 0);
            if (std::string(c.message).find("Old Password") != std::string::npos) {
                EXPECT_EQ(Length(IDC_OLDPASSWORD), 0);
                EXPECT_EQ(FocusId(), IDC_OLDPASSWORD);
                EXPECT_EQ(Enabled(IDC_NEWPASSWORD), 0); // the emptied old box disables them again
            } else {
                EXPECT_EQ(FocusId(), IDC_NEWPASSWORD);
                if (!*c.stored) {
                    EXPECT_EQ(Enabled(IDOK), 0);
                    EXPECT_EQ(DefaultId(), IDCANCEL);
                } else {
                    EXPECT_EQ(Length(IDC_OLDPASSWORD), (INT)strlen(c.oldText));
                }
            }
            afterSeen = 1;
        });
        TapKey(50, VK_ESCAPE);
    }
    INT result = Open();
    if (c.message) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(messageSeen + afterSeen, 2);
    } else {
        EXPECT_EQ(result, 1);
    }
    if (!c.opens) {
        EXPECT_EQ(StoredValue(), before);
    } else if (!*c.opens) {
        EXPECT_EQ(StoredValue(), "");
    } else {
        EXPECT_EQ(StoredValue().rfind("$y$", 0), 0u);
        EXPECT_EQ(PasswordMatches(c.opens, StoredValue().c_str()), 1);
        if (*c.stored) {
            EXPECT_EQ(PasswordMatches(c.stored, StoredValue().c_str()), 0);
        }
    }
}

const char* const Mismatch = "The values for New Password and Retype New Password do not match.";
const char* const WrongOld = "The value for Old Password is not correct.";

const OkCase OkCases[] = {
    {"set mode: a new password", "", "", "Abc1", "Abc1", 0, "abc1"},
    {"set mode: typed twice differing only in case", "", "", "Abc1", "aBC1", 0, "ABC1"},
    {"set mode: the retype empty", "", "", "Abc1", "", Mismatch, 0},
    {"set mode: the retype differs", "", "", "Abc1", "Abd1", Mismatch, 0},
    {"change mode: the right old password", "Secret7", "secret7", "New1", "NEW1", 0, "new1"},
    {"change mode: a wrong old password", "Secret7", "Secret8", "New1", "New1", WrongOld, 0},
    {"change mode: an empty new password clears the key", "Secret7", "SECRET7", "", "", 0, ""},
    {"change mode: the new ones differ", "Secret7", "Secret7", "New1", "New2", Mismatch, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChangeOk, ::testing::ValuesIn(OkCases));

// The old password is checked against the value read when the dialog opened,
// whatever control.ini holds by the time OK is pressed.
TEST_F(ChangeDialog, TheOldPasswordIsCheckedAgainstTheValueReadAtTheOpening) {
    ASSERT_EQ(StorePassword("Secret7"), 1);
    At(10, [&] {
        ASSERT_EQ(StorePassword("Other9"), 1); // another program changes it meanwhile
        SetDlgItemText(Dialog(), IDC_OLDPASSWORD, "secret7");
        SetDlgItemText(Dialog(), IDC_NEWPASSWORD, "Third3");
        SetDlgItemText(Dialog(), IDC_RETYPEPASSWORD, "Third3");
    });
    TapKey(20, VK_RETURN);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(PasswordMatches("third3", StoredValue().c_str()), 1);
}

// A new password that control.ini cannot take (here a directory stands in
// its place when OK is pressed, as a full disk would refuse it) ends
// nothing: the dialog stays open and the old password stays stored.
TEST_F(ChangeDialog, ANewPasswordThatCannotBeWrittenLeavesTheDialogOpen) {
    ASSERT_EQ(StorePassword("Secret7"), 1);
    const std::string before = StoredValue(), file = ProfilePath(), aside = ProfilePath("control.aside");
    int stayed = 0;
    At(10, [&] {
        ASSERT_EQ(rename(file.c_str(), aside.c_str()), 0);
        ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
        SetDlgItemText(Dialog(), IDC_OLDPASSWORD, "Secret7");
        SetDlgItemText(Dialog(), IDC_NEWPASSWORD, "Third3");
        SetDlgItemText(Dialog(), IDC_RETYPEPASSWORD, "Third3");
        SendMessage(Dialog(), WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(Dialog(), IDOK), BN_CLICKED));
    });
    At(20, [&] {
        EXPECT_NE(Dialog(), (HWND)0) << "the dialog ended as if the password were stored";
        stayed = 1;
        ASSERT_EQ(rmdir(file.c_str()), 0);
        ASSERT_EQ(rename(aside.c_str(), file.c_str()), 0);
    });
    TapKey(30, VK_ESCAPE);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(stayed, 1);
    EXPECT_EQ(StoredValue(), before);
}

// Each box takes 20 characters and refuses the 21st.
TEST_F(ChangeDialog, TwentyCharactersAreTakenAndTheTwentyFirstRefused) {
    ASSERT_EQ(StorePassword("Secret7"), 1);
    const char* typed = "abcdefghijklmnopqrstu"; // 21
    DWORD t = TypeText(20, typed);
    t = TapKey(t + 5, VK_TAB);
    t = TypeText(t + 5, typed);
    t = TapKey(t + 5, VK_TAB);
    t = TypeText(t + 5, typed);
    INT lengths[3] = {-1, -1, -1};
    At(t + 5, [&] {
        lengths[0] = Length(IDC_OLDPASSWORD);
        lengths[1] = Length(IDC_NEWPASSWORD);
        lengths[2] = Length(IDC_RETYPEPASSWORD);
    });
    TapKey(t + 10, VK_ESCAPE);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(lengths[0], 20);
    EXPECT_EQ(lengths[1], 20);
    EXPECT_EQ(lengths[2], 20);
}

// F1 anywhere in the dialog does what "&Help" does: the page of context 9000
// of control.hlp; the dialog stays as it was.
TEST_F(ChangeDialog, HelpKeyAndHelpButtonShowThePasswordPage) {
    TapKey(20, 'X');
    TapKey(30, VK_F1); // in New Password
    TapKey(40, VK_TAB);
    TapKey(50, VK_TAB); // on OK
    TapKey(60, VK_F1);
    int afterKeys = -1;
    At(70, [&] {
        afterKeys = HeadlessHelpRequestCount();
        EXPECT_EQ(Length(IDC_NEWPASSWORD), 1);
        EXPECT_EQ(MessageBoxShown(), 0);
        RECT r;
        GetWindowRect(GetDlgItem(Dialog(), IDC_PASSWORD_HELP), &r);
        HeadlessMouseMove(80, (INT)((r.left + r.right) / 2), (INT)((r.top + r.bottom) / 2));
        HeadlessButton(81, 0, 1);
        HeadlessButton(82, 0, 0);
    });
    TapKey(100, VK_ESCAPE);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(afterKeys, 2);
    ASSERT_EQ(HeadlessHelpRequestCount(), 3);
    for (int i = 0; i < 3; i++) {
        std::string page = HeadlessHelpRequest(i);
        EXPECT_EQ(page, pages + "/control-9000.html") << i;
    }
    EXPECT_EQ(HelpStarted, 1);
}

// A help engine that cannot start: message 1008, captioned with the saver's
// name and without an icon; the dialog stays usable.
TEST_F(ChangeDialog, HelpThatCannotStartGivesTheMemoryMessage) {
    static Backend noViewer;
    noViewer = *HeadlessBackend();
    noViewer.showHelp = 0;
    StartPlatform(640, 480, DISPLAY_MODE_8, &noViewer);
    SaverInstance = instance;
    ResourcesInstall();
    HelpHookInstall(instance);
    TapKey(20, VK_F1);
    int seen = 0;
    At(30, [&] {
        HWND box = MessageBoxShown();
        ASSERT_NE(box, 0);
        EXPECT_EQ(TextOf(box), "Moiray");
        EXPECT_EQ(MessageText(box).rfind("Not enough memory to start Help.", 0), 0u) << MessageText(box);
        EXPECT_EQ(MessageIcon(box), 0); // no icon
        EXPECT_EQ(HelpStarted, 0);
        seen = 1;
    });
    TapKey(40, VK_RETURN);
    TypeText(50, "Abc1");
    INT typed = -1;
    At(70, [&] { typed = Length(IDC_NEWPASSWORD); });
    TapKey(80, VK_ESCAPE);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(typed, 4);
    EXPECT_EQ(HeadlessHelpRequestCount(), 0);
}

} // namespace
