// The unlock prompt as a user meets it, in whole runs of the saver: the
// prompt over the running saver, the right password in any case closing it,
// a wrong one showing the notice, Cancel, and everything that must not close
// a protected saver.
#include <cstdlib>
#include <functional>

#include "password/unlock_fixture.h"
#include "render/render.h"

namespace {

TEST_F(UnlockRun, ProtectionOnAsksWithThePromptCentredOverTheSaver) {
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    int checked = 0;
    At(150, [&] {
        HWND prompt = Prompt();
        ASSERT_NE(prompt, 0);
        EXPECT_EQ(TextOf(prompt), "Moiray");
        RECT r;
        GetWindowRect(prompt, &r);
        EXPECT_LE(std::abs((r.left + r.right) / 2 - 320), 1);
        EXPECT_LE(std::abs((r.top + r.bottom) / 2 - 240), 1);
        EXPECT_EQ(GetActiveWindow(), prompt);
        EXPECT_EQ(GetFocus(), GetDlgItem(prompt, IDC_PASSWORD));
        EXPECT_EQ(SendDlgItemMessage(prompt, IDC_PASSWORD_ICON, STM_GETICON, 0, 0), LoadIcon(0, IDI_EXCLAMATION));
        EXPECT_NE(TextOf(GetWindow(prompt, GW_CHILD)).find("password protected"), std::string::npos);
        EXPECT_EQ(ClosePending, 1);
        EXPECT_TRUE(SaverRunning());
        EXPECT_FALSE(IsWindowEnabled(SaverWindow));
        // Close is greyed in its system menu, and the command does nothing
        EXPECT_EQ(EnableMenuItem(GetSystemMenu(prompt, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED),
                  MF_GRAYED | MF_DISABLED);
        SendMessage(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(Prompt(), prompt);
        checked = 1;
    });
    EXPECT_EQ(Run("/s", 400), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(forcedEnd, 1);
}

// The right password closes the saver at once, typed in any case, by Enter
// or by a click on OK.
struct RightCase {
    const char* typed;
    int clickOk;
};

void PrintTo(const RightCase& c, std::ostream* os) { *os << c.typed << (c.clickOk ? " and OK" : " and Enter"); }

class RightPassword : public UnlockRun, public ::testing::WithParamInterface<RightCase> {};

TEST_P(RightPassword, ClosesTheSaver) {
    const RightCase& c = GetParam();
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    DWORD typed = Type(200, c.typed);
    DWORD confirm = typed + 10;
    if (c.clickOk) {
        At(typed, [confirm] {
            RECT r;
            GetWindowRect(GetDlgItem(Prompt(), IDOK), &r);
            HeadlessMouseMove(confirm, (INT)((r.left + r.right) / 2), (INT)((r.top + r.bottom) / 2));
            HeadlessButton(confirm, 0, 1);
            HeadlessButton(confirm + 1, 0, 0);
        });
    } else {
        Tap(confirm, VK_RETURN);
    }
    EXPECT_EQ(Run("/s", 2000), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, confirm);
    EXPECT_LT(endTime, confirm + 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, RightPassword,
                         ::testing::Values(RightCase{"Secret7", 0}, RightCase{"secret7", 0}, RightCase{"SECRET7", 0},
                                           RightCase{"sECRET7", 1}));

TEST_F(UnlockRun, WrongPasswordShowsTheNoticeAndTheSaverStays) {
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    Type(200, "Secret8");
    Tap(300, VK_RETURN);
    int noticeSeen = 0, afterSeen = 0, againSeen = 0;
    At(350, [&] {
        std::vector<HWND> notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        HWND notice = notices[0];
        EXPECT_EQ(NoticeOpen, 1);
        EXPECT_EQ(NoticeClosing, 0);
        EXPECT_EQ(TextOf(notice), "Moiray");
        EXPECT_EQ(GetActiveWindow(), notice);
        EXPECT_EQ(SendDlgItemMessage(notice, IDC_PASSWORD_ICON, STM_GETICON, 0, 0), LoadIcon(0, IDI_HAND));
        EXPECT_NE(TextOf(GetWindow(GetDlgItem(notice, IDC_PASSWORD_ICON), GW_HWNDNEXT)).find("Incorrect password"),
                  std::string::npos);
        // it stays active, and the switching commands do nothing
        EXPECT_EQ(SendMessage(notice, WM_NCACTIVATE, FALSE, 0), 0);
        for (WPARAM command : {SC_NEXTWINDOW, SC_PREVWINDOW, SC_TASKLIST, SC_HOTKEY})
            EXPECT_NE(SendMessage(notice, WM_SYSCOMMAND, command, 0), 0) << command;
        EXPECT_EQ(Notices().size(), 1u);
        ASSERT_EQ(Prompts().size(), 1u);
        EXPECT_FALSE(IsWindowEnabled(Prompts()[0]));
        noticeSeen = 1;
    });
    Tap(400, VK_RETURN); // the notice's OK
    At(450, [&] {
        EXPECT_TRUE(Notices().empty());
        EXPECT_TRUE(Prompts().empty());
        EXPECT_EQ(NoticeOpen, 0);
        EXPECT_EQ(ClosePending, 0);
        EXPECT_TRUE(SaverRunning());
        EXPECT_EQ(GetFocus(), SaverWindow);
        afterSeen = 1;
    });
    // new input opens a fresh prompt with an empty box
    Tap(500, VK_SPACE);
    At(550, [&] {
        ASSERT_NE(Prompt(), 0);
        EXPECT_EQ(BoxLength(), 0);
        againSeen = 1;
    });
    EXPECT_EQ(Run("/s", 700), 0);
    EXPECT_EQ(noticeSeen + afterSeen + againSeen, 3);
    EXPECT_EQ(forcedEnd, 1);
}

// Cancel, by Escape or by its button: the saver keeps running, with the
// keyboard focus back on it and the pointer hidden.
class CancelPrompt : public UnlockRun, public ::testing::WithParamInterface<int> {};

TEST_P(CancelPrompt, KeepsTheSaverRunningWithTheFocusOnIt) {
    int byClick = GetParam();
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    Type(150, "Sec");
    if (byClick) {
        At(200, [] {
            RECT r;
            GetWindowRect(GetDlgItem(Prompt(), IDCANCEL), &r);
            HeadlessMouseMove(201, (INT)((r.left + r.right) / 2), (INT)((r.top + r.bottom) / 2));
            HeadlessButton(202, 0, 1);
            HeadlessButton(203, 0, 0);
        });
    } else {
        Tap(201, VK_ESCAPE);
    }
    int checked = 0;
    At(250, [&] {
        EXPECT_TRUE(Prompts().empty());
        EXPECT_TRUE(SaverRunning());
        EXPECT_TRUE(IsWindowEnabled(SaverWindow));
        EXPECT_EQ(GetActiveWindow(), SaverWindow);
        EXPECT_EQ(GetFocus(), SaverWindow);
        EXPECT_EQ(ClosePending, 0);
        EXPECT_EQ(HeadlessPointerShown(), 0);
        checked = 1;
    });
    EXPECT_EQ(Run("/s", 400), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(forcedEnd, 1);
}

INSTANTIATE_TEST_SUITE_P(EscapeOrButton, CancelPrompt, ::testing::Values(0, 1));

// The saver draws and animates around the open prompt.
TEST_F(UnlockRun, DrawingGoesOnWhileThePromptIsOpen) {
    HeadlessSetCursor(50, 50);
    Tap(20, VK_SPACE);
    std::vector<uint32_t> paletteEarly;
    int32_t rowEarly = -1;
    At(40, [&] {
        ASSERT_NE(Prompt(), 0);
        paletteEarly = SystemPalette();
        rowEarly = RenderState.currentRow;
    });
    int checked = 0;
    At(1500, [&] {
        ASSERT_NE(Prompt(), 0);
        EXPECT_NE(SystemPalette(), paletteEarly) << "the colours stood still";
        EXPECT_NE(RenderState.currentRow, rowEarly) << "no row was drawn";
        // the top-left corner, away from the prompt, shows the image
        int lit = 0;
        for (INT y = 0; y < 40; y++)
            for (INT x = 0; x < 40; x++) lit += (DisplayPixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 0);
        checked = 1;
    });
    EXPECT_EQ(Run("/s", 1600), 0);
    EXPECT_EQ(checked, 1);
}

// Escape closes the prompt and its place shows the saver's image at once:
// only the palette entries the image is drawn with (none of the static
// colours of the dialog's face and text), whose colours move on.
TEST_F(UnlockRun, AClosedPromptLeavesTheImageItCovered) {
    HeadlessSetCursor(50, 50);
    Tap(500, VK_SPACE);
    static RECT place;
    At(550, [] {
        ASSERT_NE(Prompt(), 0);
        GetWindowRect(Prompt(), &place);
    });
    Tap(600, VK_ESCAPE);
    int checked = 0;
    static uint32_t colourThen;
    At(610, [&] {
        ASSERT_EQ(Prompt(), (HWND)0);
        Display* d = DisplayGet();
        int statics = 0;
        for (INT y = place.top; y < place.bottom; y++)
            for (INT x = place.left; x < place.right; x++) {
                BYTE index = d->indices[(size_t)y * d->width + x];
                statics += index < 10 || index >= 246;
            }
        EXPECT_EQ(statics, 0) << "pixels of the prompt stay";
        colourThen = DisplayPixel((INT)((place.left + place.right) / 2), (INT)((place.top + place.bottom) / 2));
        checked = 1;
    });
    At(1500, [&] {
        EXPECT_NE(DisplayPixel((INT)((place.left + place.right) / 2), (INT)((place.top + place.bottom) / 2)),
                  colourThen)
            << "the colours stood still";
        checked++;
    });
    EXPECT_EQ(Run("/s", 1600), 0);
    EXPECT_EQ(checked, 2);
}

// Input that reaches the saver while the prompt is open is swallowed: a key
// sent to it, a click and movement over it open no second prompt.
TEST_F(UnlockRun, ASecondKeyOpensNoSecondPrompt) {
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    LRESULT swallowed = -1;
    At(150, [&] {
        swallowed = SendMessage(SaverWindow, WM_KEYDOWN, 'A', 0);
        PostMessage(SaverWindow, WM_KEYDOWN, 'B', 0);
        PostMessage(SaverWindow, WM_LBUTTONDOWN, 0, 0);
    });
    HeadlessMouseMove(160, 5, 5);
    HeadlessButton(161, 0, 1);
    HeadlessButton(162, 0, 0);
    HeadlessMouseMove(170, 600, 400);
    Tap(180, 'C'); // into the box, which has the focus
    int checked = 0;
    At(250, [&] {
        EXPECT_EQ(swallowed, 0);
        EXPECT_EQ(Prompts().size(), 1u);
        EXPECT_EQ(BoxLength(), 1);
        EXPECT_TRUE(SaverRunning());
        checked = 1;
    });
    EXPECT_EQ(Run("/s", 400), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(forcedEnd, 1);
}

// Nothing but the password closes a protected saver.
struct StayCase {
    const char* what;
    std::function<void(UnlockRun*)> script; // from 100 ms on; the run ends at 1500
    int promptAtEnd;                        // a prompt is open at 1400
};

void PrintTo(const StayCase& c, std::ostream* os) { *os << c.what; }

class StaysLocked : public UnlockRun, public ::testing::WithParamInterface<StayCase> {
public:
    void RunScript() { GetParam().script(this); }
};

void Flood(UnlockRun*) {
    // keys of every kind, movement all over the screen, clicks anywhere
    static const WORD keys[] = {'A', 'Q', 'Z', '1', VK_SPACE, VK_RETURN, VK_ESCAPE, VK_TAB, VK_BACK, VK_F1, VK_F4};
    static const WORD held[] = {0, 0, 0, VK_SHIFT, VK_MENU, VK_CONTROL};
    unsigned state = 12345;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (DWORD t = 100; t < 1300; t += 3) {
        switch (next(3)) {
        case 0: HeadlessMouseMove(t, (INT)next(640), (INT)next(480)); break;
        case 1:
            HeadlessButton(t, (int)next(3), 1);
            HeadlessButton(t + 1, 0, 0);
            HeadlessButton(t + 1, 1, 0);
            HeadlessButton(t + 1, 2, 0);
            break;
        default: UnlockRun::Tap(t, keys[next(sizeof keys / sizeof keys[0])], held[next(sizeof held / sizeof held[0])]);
        }
    }
}

const StayCase StayCases[] = {
    {"Alt+F4 opens the prompt and cannot close it", [](UnlockRun*) { UnlockRun::Tap(100, VK_F4, VK_MENU); }, 1},
    {"Alt+F4 in the open prompt",
     [](UnlockRun*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_F4, VK_MENU);
     },
     1},
    {"Alt+Tab in the open prompt",
     [](UnlockRun*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_TAB, VK_MENU);
     },
     1},
    {"Ctrl+Escape cancels the prompt",
     [](UnlockRun*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_ESCAPE, VK_CONTROL);
     },
     0},
    {"Escape cancels the prompt",
     [](UnlockRun*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_ESCAPE);
     },
     0},
    {"Enter on an empty box is a wrong password",
     [](UnlockRun*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_RETURN);
         UnlockRun::Tap(300, VK_RETURN); // the notice's OK
     },
     0},
    {"the focus lost to another program and back",
     [](UnlockRun*) {
         UnlockRun::Tap(100, VK_SPACE);
         HeadlessActivate(200, 0);
         HeadlessActivate(300, 1);
     },
     1},
    {"the system commands that close or switch",
     [](UnlockRun* run) {
         UnlockRun::Tap(100, VK_SPACE);
         run->At(200, [] {
             HWND prompt = UnlockRun::Prompt();
             for (WPARAM command : {SC_CLOSE, SC_TASKLIST, SC_HOTKEY, SC_NEXTWINDOW, SC_PREVWINDOW})
                 EXPECT_NE(SendMessage(prompt, WM_SYSCOMMAND, command, 0), 0) << command;
             EXPECT_EQ(SendMessage(prompt, WM_NCACTIVATE, FALSE, 0), 0);
             SetActiveWindow(SaverWindow);
             EXPECT_EQ(GetActiveWindow(), prompt);
         });
     },
     1},
    {"a flood of input", Flood, -1},
};

TEST_P(StaysLocked, ThePasswordAloneClosesTheSaver) {
    HeadlessSetCursor(50, 50);
    RunScript();
    int promptAtEnd = -1, focusLossChecked = 0;
    At(250, [&] {
        // while the program has lost the focus the prompt keeps it among our windows
        if (std::string(GetParam().what).find("focus") != std::string::npos) {
            EXPECT_NE(Prompt(), 0);
            EXPECT_EQ(GetActiveWindow(), Prompt());
            focusLossChecked = 1;
        }
    });
    At(1400, [&] {
        EXPECT_TRUE(SaverRunning());
        promptAtEnd = Prompts().size() == 1 ? 1 : Prompts().empty() ? 0 : 2;
    });
    EXPECT_EQ(Run("/s", 1500), 0);
    EXPECT_EQ(forcedEnd, 1) << GetParam().what;
    if (GetParam().promptAtEnd >= 0) {
        EXPECT_EQ(promptAtEnd, GetParam().promptAtEnd) << GetParam().what;
    } else {
        EXPECT_NE(promptAtEnd, 2);
    }
    if (std::string(GetParam().what).find("focus") != std::string::npos) {
        EXPECT_EQ(focusLossChecked, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, StaysLocked, ::testing::ValuesIn(StayCases));

// A prompt that cannot be shown is a refused check: the saver stays, and
// stderr says so once however often it is tried.
class PromptFails : public UnlockRun, public ::testing::WithParamInterface<int> {};

TEST_P(PromptFails, TheSaverKeepsRunning) {
    if (GetParam() == 0) {
        PlatformFailProcInstances(1);
    } else {
        At(50, [] { PlatformRegisterDialog(MAKEINTRESOURCE(DLG_GETPASSWORD), 0); });
    }
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    Tap(200, 'A');
    HeadlessButton(300, 0, 1);
    int checked = 0;
    At(350, [&] {
        EXPECT_TRUE(SaverRunning());
        EXPECT_TRUE(Prompts().empty());
        EXPECT_EQ(ClosePending, 0);
        EXPECT_EQ(GetFocus(), SaverWindow);
        checked = 1;
    });
    testing::internal::CaptureStderr();
    INT code = Run("/s", 500);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(forcedEnd, 1);
    size_t first = err.find("password prompt could not be shown");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("password prompt could not be shown", first + 1), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(NoInstanceOrNoTemplate, PromptFails, ::testing::Values(0, 1));

// Each run of the saver starts with the lock and its lines as the program's
// first run has them, in the same process too: after a protected run, one
// with protection off closes on a key, and a protected one whose prompt
// cannot be shown says so again.
TEST_F(UnlockRun, ARunAfterAnotherInTheSameProcessStartsUnlocked) {
    struct Step {
        const char* what;
        const char* protection;
        int promptFails; // the prompt's template taken away while the saver runs
        int locked;      // the saver stays up to the run's end
    } steps[] = {
        {"a protected run whose prompt cannot be shown", "1", 1, 1},
        {"then a run with protection off", "0", 0, 0},
        {"then a protected run whose prompt cannot be shown again", "1", 1, 1},
    };
    for (const Step& s : steps) {
        // a new platform, and the shell's records as a new process has them;
        // the lock's are left as the run before left them
        StartPlatform(640, 480, DISPLAY_MODE_8);
        SaverRecordsAsAtStart();
        forcedEnd = 0;
        WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", s.protection, "control.ini");
        if (s.promptFails) At(50, [] { PlatformRegisterDialog(MAKEINTRESOURCE(DLG_GETPASSWORD), 0); });
        HeadlessSetCursor(50, 50);
        Tap(100, VK_SPACE);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run("/s", 300), 0) << s.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(forcedEnd, s.locked) << s.what;
        EXPECT_EQ(err.find("password prompt could not be shown") != std::string::npos, s.promptFails == 1)
            << s.what << ": " << err;
    }
}

// The pointer shows over the prompt and hides over the saver around it, and
// again once the prompt has closed.
TEST_F(UnlockRun, PointerShowsOverThePromptAndHidesOverTheSaver) {
    HeadlessSetCursor(20, 20);
    HeadlessMouseMove(10, 20, 20);
    Tap(100, VK_SPACE);
    std::vector<int> shown;
    auto look = [&] { shown.push_back(HeadlessPointerShown()); };
    At(150, [&] {
        look();
        RECT r;
        GetWindowRect(Prompt(), &r);
        INT cx = (INT)((r.left + r.right) / 2), cy = (INT)(r.top + (r.bottom - r.top) / 3);
        HeadlessMouseMove(160, cx, cy);
        HeadlessMouseMove(180, 5, 5);
        HeadlessMouseMove(200, cx, (INT)(r.top + 4)); // the caption
        HeadlessMouseMove(220, 5, 5);
        HeadlessMouseMove(240, cx, cy);
    });
    for (DWORD at : {170, 190, 210, 230, 250}) At(at, look);
    Tap(260, VK_ESCAPE);
    At(300, [&] {
        look();
        EXPECT_TRUE(Prompts().empty());
    });
    EXPECT_EQ(Run("/s", 350), 0);
    EXPECT_EQ(shown, std::vector<int>({0, 1, 0, 1, 0, 1, 0}));
}

// Box 107 takes 20 characters and refuses the 21st: a password of 20 typed
// with more after it still opens the saver.
TEST_F(UnlockRun, TheBoxTakesTwentyCharacters) {
    Protect("abcdefghijklmnopqrst");
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    DWORD typed = Type(200, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    INT length = -1;
    At(typed + 5, [&] { length = BoxLength(); });
    Tap(typed + 10, VK_RETURN);
    EXPECT_EQ(Run("/s", 2000), 0);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_LT(endTime, typed + 20);
}

// Without a stored password only an empty box passes.
TEST_F(UnlockRun, WithoutAStoredPasswordTheEmptyBoxPasses) {
    Protect("");
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    int prompted = 0;
    At(150, [&] { prompted = Prompt() != 0; });
    Tap(200, VK_RETURN);
    EXPECT_EQ(Run("/s", 2000), 0);
    EXPECT_EQ(prompted, 1);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_LT(endTime, 210u);
}

// Protection is on for any number but 0, read at every close attempt.
struct ProtectionCase {
    const char* value; // 0: the key is missing
    int asks;
};

void PrintTo(const ProtectionCase& c, std::ostream* os) { *os << "PWProtected=" << (c.value ? c.value : "(none)"); }

class ProtectionValue : public UnlockRun, public ::testing::WithParamInterface<ProtectionCase> {};

TEST_P(ProtectionValue, AnyNumberButZeroAsks) {
    WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", GetParam().value, "control.ini");
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    int prompted = -1;
    At(150, [&] { prompted = Prompt() != 0; });
    EXPECT_EQ(Run("/s", 300), 0);
    if (GetParam().asks) {
        EXPECT_EQ(prompted, 1);
        EXPECT_EQ(forcedEnd, 1);
    } else {
        EXPECT_EQ(forcedEnd, 0);
        EXPECT_LT(endTime, 110u);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ProtectionValue,
                         ::testing::Values(ProtectionCase{"1", 1}, ProtectionCase{"-1", 1}, ProtectionCase{"40000", 1},
                                           ProtectionCase{"65535", 1}, ProtectionCase{"0", 0},
                                           ProtectionCase{"none", 0}, ProtectionCase{nullptr, 0}));

// F1 in the prompt and in the notice does nothing: no help, no message, and
// the key never reaches the box.
TEST_F(UnlockRun, HelpKeyDoesNothingInThePromptOrTheNotice) {
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    Tap(150, VK_F1);
    size_t windowsWithPrompt = 0;
    At(200, [&] {
        EXPECT_NE(Prompt(), 0);
        EXPECT_EQ(BoxLength(), 0);
        windowsWithPrompt = TopLevels().size();
    });
    Tap(250, VK_RETURN); // a wrong (empty) password: the notice
    Tap(300, VK_F1);
    int noticeStays = 0;
    At(350, [&] { noticeStays = Notices().size() == 1; });
    EXPECT_EQ(Run("/s", 400), 0);
    EXPECT_EQ(windowsWithPrompt, 2u); // the saver and the prompt
    EXPECT_EQ(noticeStays, 1);
    EXPECT_EQ(HeadlessHelpRequestCount(), 0);
}

} // namespace
