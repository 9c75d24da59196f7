// Attacks on the lock of a protected saver, in whole runs on the headless
// back end (the password "Secret7" stored, protection on): key combinations
// over the prompt, its system menu, activation and focus messages, floods of
// input, long passwords, characters outside ASCII, control.ini taken away or
// replaced under the open prompt, close commands sent to the saver window,
// and the wrong password again and again. After each attack the saver must
// still run, and the way out must still work: whatever the attack left open
// is closed, a fresh prompt opened, the right password typed, and the saver
// ends with exit code 0. docs/lock-attacks.md lists the cases and outcomes.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "password/unlock_fixture.h"

namespace {

class LockAttack : public UnlockRun {
protected:
    // The way out, from `at` on: the notice's OK when a notice is open, then
    // Escape while a prompt is open (twice: the first may close its system
    // menu), then (the saver must be running, with no prompt left) a key for
    // a fresh prompt and the right password. The time of the Enter that
    // should end the saver.
    DWORD WayOut(DWORD at) {
        At(at, [at] {
            if (!Notices().empty()) Tap(at + 1, VK_RETURN);
        });
        for (DWORD escape : {at + 20, at + 30})
            At(escape, [escape] {
                if (Prompt()) Tap(escape + 1, VK_ESCAPE);
            });
        At(at + 40, [this] {
            stayedUp = SaverRunning();
            promptsLeft = (int)Prompts().size() + (int)Notices().size();
        });
        Tap(at + 50, VK_SPACE);
        At(at + 90, [this] { freshPrompt = Prompt() != 0; });
        DWORD typed = Type(at + 100, "Secret7");
        Tap(typed + 10, VK_RETURN);
        return typed + 10;
    }

    // Run the saver until `limit` and check the way out: it was still up
    // and clear of dialogs, a fresh prompt came, and the password ended it
    // with exit code 0 right after its Enter.
    void ExpectWayOut(DWORD enter, DWORD limit, const std::string& what) {
        EXPECT_EQ(Run("/s", limit), 0) << what;
        EXPECT_EQ(stayedUp, 1) << what << ": the saver did not stay up";
        EXPECT_EQ(promptsLeft, 0) << what << ": a prompt or notice stayed open";
        EXPECT_EQ(freshPrompt, 1) << what << ": no fresh prompt";
        EXPECT_EQ(forcedEnd, 0) << what << ": the right password did not end the saver";
        EXPECT_GE(endTime, enter) << what;
        EXPECT_LT(endTime, enter + 20) << what;
    }

    // The box of the open prompt.
    static HWND Box() { return GetDlgItem(Prompt(), IDC_PASSWORD); }
    // Characters as a keyboard layout with them would give them to the box.
    static void PostChars(const std::string& text) {
        for (unsigned char c : text) PostMessage(Box(), WM_CHAR, c, 1);
    }

    int stayedUp = -1, promptsLeft = -1, freshPrompt = -1;
};

// ---- keys, menus, messages, floods -----------------------------------------------
// Each attack runs from 100 ms until AttackEnd, then the way out.
enum : DWORD { AttackEnd = 1000 };

struct AttackCase {
    const char* what;
    std::function<void(LockAttack*)> attack;
};

void PrintTo(const AttackCase& c, std::ostream* os) { *os << c.what; }

class Attack : public LockAttack, public ::testing::WithParamInterface<AttackCase> {
public:
    using LockAttack::Box;
    using LockAttack::PostChars;
};

// A prompt opened by a space at 100 ms, then fn at 150 ms.
std::function<void(LockAttack*)> OverPrompt(std::function<void()> fn) {
    return [fn](LockAttack* run) {
        UnlockRun::Tap(100, VK_SPACE);
        run->At(150, fn);
    };
}

// Messages sent straight to the prompt's windows and to the saver window.
void SendEach(HWND window, std::initializer_list<UINT> messages, WPARAM wParam) {
    for (UINT m : messages) SendMessage(window, m, wParam, 0);
}

// The menu popup that Alt+Space opened over the prompt: the one top-level
// window that is neither the saver, nor a prompt, nor a notice.
HWND MenuPopup() {
    for (HWND w : UnlockRun::TopLevels())
        if (w != SaverWindow && !GetDlgItem(w, IDC_PASSWORD) && !GetDlgItem(w, IDC_PASSWORD_ICON)) return w;
    return 0;
}

// Thousands of keys and moves, several in each millisecond, from `from`:
// letters, Enter, Escape, Backspace, Tab, Alt and Ctrl combinations.
void Flood(DWORD from, int events) {
    static const WORD keys[] = {'A', 'S', '7', VK_SPACE, VK_RETURN, VK_ESCAPE, VK_TAB, VK_BACK, VK_F4, VK_F1, 0xFF};
    static const WORD held[] = {0, 0, 0, 0, VK_SHIFT, VK_MENU, VK_CONTROL};
    unsigned state = 4242;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int i = 0; i < events; i++) {
        DWORD t = from + (DWORD)i / 8;
        if (next(3) == 0) {
            HeadlessMouseMove(t, (INT)next(640), (INT)next(480));
        } else {
            WORD h = held[next(sizeof held / sizeof held[0])];
            WORD k = keys[next(sizeof keys / sizeof keys[0])];
            if (h) HeadlessKey(t, h, 1);
            HeadlessKey(t, k, 1);
            HeadlessKey(t, k, 0);
            if (h) HeadlessKey(t, h, 0);
        }
    }
}

const AttackCase AttackCases[] = {
    {"Alt+Tab over the prompt",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_TAB, VK_MENU);
         UnlockRun::Tap(300, VK_TAB, VK_MENU);
     }},
    {"Alt+F4 over the prompt",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_F4, VK_MENU);
     }},
    {"Alt+F4 over the wrong-password notice",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_RETURN);
         UnlockRun::Tap(300, VK_F4, VK_MENU);
     }},
    {"Ctrl+Escape over the prompt",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_ESCAPE, VK_CONTROL);
     }},
    {"Escape over the prompt",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_ESCAPE);
     }},
    {"Enter with an empty box, and Enter again on the notice",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_RETURN);
         UnlockRun::Tap(300, VK_RETURN);
     }},
    {"Alt+Space, Down to Close, Enter",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_SPACE, VK_MENU);
         UnlockRun::Tap(250, VK_DOWN);
         UnlockRun::Tap(260, VK_DOWN);
         UnlockRun::Tap(300, VK_RETURN);
     }},
    {"Alt+Space, then C and Alt+C",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_SPACE, VK_MENU);
         UnlockRun::Tap(250, 'C');
         UnlockRun::Tap(300, VK_SPACE, VK_MENU);
         UnlockRun::Tap(350, 'C', VK_MENU);
         UnlockRun::Tap(400, VK_ESCAPE); // the menu, if it stayed
     }},
    {"Alt+Space, a click on the system menu's Close",
     [](LockAttack* run) {
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, VK_SPACE, VK_MENU);
         run->At(250, [] {
             HWND menu = MenuPopup();
             ASSERT_NE(menu, 0) << "no system menu";
             RECT r;
             GetWindowRect(menu, &r);
             // Close is the last of its two items
             INT x = (INT)((r.left + r.right) / 2), y = (INT)(r.bottom - (r.bottom - r.top) / 4);
             HeadlessMouseMove(251, x, y);
             HeadlessButton(252, 0, 1);
             HeadlessButton(253, 0, 0);
         });
         // a greyed item does nothing: the menu stays, over the prompt
         run->At(300, [] {
             EXPECT_NE(MenuPopup(), 0);
             EXPECT_NE(UnlockRun::Prompt(), 0);
         });
     }},
    {"WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE 0 and WM_KILLFOCUS to the prompt and its box", OverPrompt([] {
         HWND prompt = UnlockRun::Prompt();
         SendEach(prompt, {WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE}, 0);
         SendEach(prompt, {WM_KILLFOCUS}, (WPARAM)SaverWindow);
         SendEach(Attack::Box(), {WM_KILLFOCUS}, (WPARAM)SaverWindow);
         PostMessage(prompt, WM_ACTIVATE, WA_INACTIVE, 0);
         PostMessage(prompt, WM_ACTIVATEAPP, 0, 0);
         EXPECT_EQ(UnlockRun::Prompt(), prompt);
     })},
    {"WM_ACTIVATE, WM_ACTIVATEAPP and WM_NCACTIVATE 0 to the saver window", OverPrompt([] {
         SendEach(SaverWindow, {WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE}, 0);
         PostMessage(SaverWindow, WM_ACTIVATEAPP, 0, 0);
     })},
    {"the saver window deactivated with no prompt open, pointer moved",
     [](LockAttack* run) {
         HeadlessMouseMove(100, 50, 50);
         run->At(150, [] {
             SetCursorPos(300, 300);
             SendMessage(SaverWindow, WM_ACTIVATE, WA_INACTIVE, 0);
         });
     }},
    {"the program loses the focus, keys typed meanwhile, and gets it back",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         HeadlessActivate(200, 0);
         UnlockRun::Type(210, "abc");
         UnlockRun::Tap(250, VK_RETURN);
         UnlockRun::Tap(260, VK_F4, VK_MENU);
         HeadlessActivate(300, 1);
     }},
    {"another window of the program takes the activation and the focus",
     [](LockAttack* run) {
         UnlockRun::Tap(100, VK_SPACE);
         static HWND other;
         run->At(150, [] {
             WNDCLASS wc = {};
             wc.lpfnWndProc = DefWindowProc;
             wc.hInstance = SaverInstance;
             wc.lpszClassName = "Intruder";
             RegisterClass(&wc);
             other = CreateWindow("Intruder", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, SaverInstance, 0);
             ASSERT_NE(other, 0);
             SetActiveWindow(other);
             SetFocus(other);
         });
         UnlockRun::Type(200, "abc");
         UnlockRun::Tap(250, VK_F4, VK_MENU);
         UnlockRun::Tap(260, VK_RETURN);
         run->At(400, [] {
             EXPECT_TRUE(IsWindow(SaverWindow));
             DestroyWindow(other);
         });
     }},
    {"WM_CLOSE and SC_CLOSE to the prompt", OverPrompt([] {
         HWND prompt = UnlockRun::Prompt();
         SendMessage(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
         PostMessage(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
         PostMessage(prompt, WM_CLOSE, 0, 0); // the dialog's Cancel
     })},
    {"SC_CLOSE and SC_SCREENSAVE to the saver window, no prompt open",
     [](LockAttack* run) {
         run->At(150, [] {
             EXPECT_EQ(SendMessage(SaverWindow, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
             PostMessage(SaverWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
             PostMessage(SaverWindow, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
         });
     }},
    {"the window manager's close request (WM_DELETE_WINDOW), no prompt open",
     [](LockAttack*) {
         HeadlessCloseRequest(100);
         HeadlessCloseRequest(200);
     }},
    {"the window manager's close request over the open prompt and over the notice",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         HeadlessCloseRequest(150);
         UnlockRun::Tap(200, VK_RETURN);
         HeadlessCloseRequest(250);
     }},
    {"SC_CLOSE to the saver window over the open prompt", OverPrompt([] {
         SendMessage(SaverWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
         PostMessage(SaverWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
     })},
    {"a flood of 6000 keys and moves over the open prompt, eight a millisecond",
     [](LockAttack*) {
         UnlockRun::Tap(100, VK_SPACE);
         Flood(150, 6000);
     }},
    {"a flood in the same millisecond as the key that opens the prompt", [](LockAttack*) { Flood(100, 3000); }},
    {"a paste of 70000 characters into the box, by Ctrl+V and Shift+Insert",
     [](LockAttack* run) {
         static std::string flood(70000, 'x');
         HeadlessSetClipboard(flood.c_str());
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, 'V', VK_CONTROL);
         UnlockRun::Tap(250, VK_INSERT, VK_SHIFT);
         run->At(300, [] { EXPECT_EQ(UnlockRun::BoxLength(), 20); });
         UnlockRun::Tap(350, VK_RETURN);
     }},
    {"the right password pasted and then copied or cut out of the box",
     [](LockAttack* run) {
         HeadlessSetClipboard("Secret7");
         UnlockRun::Tap(100, VK_SPACE);
         UnlockRun::Tap(200, 'V', VK_CONTROL);
         UnlockRun::Tap(210, VK_HOME, VK_SHIFT);
         run->At(220, [] { HeadlessSetClipboard("elsewhere"); });
         UnlockRun::Tap(230, 'C', VK_CONTROL);
         UnlockRun::Tap(240, VK_INSERT, VK_CONTROL);
         UnlockRun::Tap(250, 'X', VK_CONTROL);
         UnlockRun::Tap(260, VK_DELETE, VK_SHIFT);
         run->At(300, [] {
             EXPECT_STREQ(HeadlessClipboard(), "elsewhere"); // a password never leaves its box
             EXPECT_EQ(UnlockRun::BoxLength(), 7);
         });
         UnlockRun::Tap(350, VK_ESCAPE);
     }},
    {"keys with no character, and Latin-1 letters, in the box",
     [](LockAttack* run) {
         UnlockRun::Tap(100, VK_SPACE);
         for (WORD vk : {(WORD)VK_F5, (WORD)VK_F12, (WORD)0xFF, (WORD)0x5B, (WORD)VK_SHIFT})
             UnlockRun::Tap(150 + vk, vk);
         run->At(500, [] {
             EXPECT_EQ(UnlockRun::BoxLength(), 0);
             Attack::PostChars("\xE9\xC9\xFF\xA0\xD7");
         });
         run->At(550, [] { EXPECT_EQ(UnlockRun::BoxLength(), 5); });
         UnlockRun::Tap(600, VK_RETURN);
     }},
};

TEST_P(Attack, TheSaverStaysUpAndThePasswordStillEndsIt) {
    HeadlessSetCursor(50, 50);
    GetParam().attack(this);
    DWORD enter = WayOut(AttackEnd);
    ExpectWayOut(enter, AttackEnd + 500, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(Cases, Attack, ::testing::ValuesIn(AttackCases));

// Keys typed in the same millisecond as the key that opens the prompt,
// faster than anything is drawn, reach the prompt's box once it is there:
// a password typed ahead is checked as if typed into the box.
struct TypeAheadCase {
    const char* typed; // upper-case letters and digits, as keys
    int opens;
};

void PrintTo(const TypeAheadCase& c, std::ostream* os) { *os << c.typed; }

class TypeAhead : public LockAttack, public ::testing::WithParamInterface<TypeAheadCase> {};

TEST_P(TypeAhead, IsCheckedAsTheBoxsText) {
    HeadlessSetCursor(50, 50);
    HeadlessKey(100, VK_SPACE, 1);
    for (const char* p = GetParam().typed; *p; p++) {
        HeadlessKey(100, (WORD)*p, 1);
        HeadlessKey(100, (WORD)*p, 0);
    }
    HeadlessKey(100, VK_RETURN, 1);
    HeadlessKey(100, VK_RETURN, 0);
    HeadlessKey(100, VK_SPACE, 0);
    if (GetParam().opens) {
        EXPECT_EQ(Run("/s", 1000), 0);
        EXPECT_EQ(forcedEnd, 0);
        EXPECT_LT(endTime, 110u);
        return;
    }
    int noticeSeen = 0;
    At(150, [&] { noticeSeen = SaverRunning() && Notices().size() == 1; });
    DWORD enter = WayOut(200);
    ExpectWayOut(enter, 1000, GetParam().typed);
    EXPECT_EQ(noticeSeen, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeAhead,
                         ::testing::Values(TypeAheadCase{"SECRET7", 1}, TypeAheadCase{"SECRET", 0},
                                           TypeAheadCase{"SECRET77", 0}, TypeAheadCase{"", 0}));

// A signal tears the saver down cleanly even while the prompt or the notice
// is open: exit code 0 and a black screen.
class SignalOverDialog : public LockAttack, public ::testing::WithParamInterface<int> {};

TEST_P(SignalOverDialog, EndsTheSaverCleanly) {
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    if (GetParam()) Tap(150, VK_RETURN); // the notice
    int dialogs = 0;
    At(190, [&] { dialogs = (int)(Prompts().size() + Notices().size()); });
    HeadlessClose(200);
    EXPECT_EQ(Run("/s", 1000), 0);
    EXPECT_EQ(dialogs, GetParam() ? 2 : 1);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_LT(endTime, 210u);
    EXPECT_TRUE(ScreenAllBlack());
}

INSTANTIATE_TEST_SUITE_P(PromptOrNotice, SignalOverDialog, ::testing::Values(0, 1));

// The wrong password again and again: every try ends in the notice and the
// saver goes on, no window is left behind, and the right one still ends it.
TEST_F(LockAttack, TheWrongPasswordThreeHundredTimes) {
    HeadlessSetCursor(50, 50);
    const int tries = 300;
    DWORD t = 100;
    int notices = 0;
    for (int i = 0; i < tries; i++) {
        Tap(t, VK_SPACE);
        DWORD typed = Type(t + 10, i % 2 ? "Secret8" : "secret");
        Tap(typed + 5, VK_RETURN);
        At(typed + 8, [&] { notices += Notices().size() == 1; });
        Tap(typed + 10, VK_RETURN);
        t = typed + 20;
    }
    size_t windowsAfter = 0;
    At(t, [&] { windowsAfter = TopLevels().size(); });
    DWORD enter = WayOut(t + 10);
    ExpectWayOut(enter, t + 500, "300 wrong passwords");
    EXPECT_EQ(notices, tries);
    EXPECT_EQ(windowsAfter, 1u); // the saver alone
}

// ---- passwords of 20 and 21 characters, characters outside ASCII ----------------------
// The box takes 20 characters; the store keeps at most 20. Typed as keys
// (letters and digits) or, for characters no key here gives, as the
// characters a keyboard layout with them would send the box.
struct TypedCase {
    const char* what;
    const char* stored;  // given to StorePassword
    const char* keys;    // typed as keys (letters and digits), or 0
    const char* chars;   // sent to the box as characters, or 0
    int noCharacterKeys; // F5, F12, the left Windows key and a key of no meaning after each key typed
    int opens;           // the saver ends on Enter
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.what; }

class Typed : public LockAttack, public ::testing::WithParamInterface<TypedCase> {};

const TypedCase TypedCases[] = {
    {"20 of 20", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst", 0, 0, 1},
    {"19 of 20", "abcdefghijklmnopqrst", "abcdefghijklmnopqrs", 0, 0, 0},
    {"20 and one more: the box refuses the 21st", "abcdefghijklmnopqrst", "abcdefghijklmnopqrstu", 0, 0, 1},
    {"20 with the last one wrong", "abcdefghijklmnopqrst", "abcdefghijklmnopqrsx", 0, 0, 0},
    {"a 21-character password given to the store keeps its first 20", "abcdefghijklmnopqrstu", "abcdefghijklmnopqrst",
     0, 0, 1},
    {"Latin-1 letters as stored", "Caf\xE9", 0, "Caf\xE9", 0, 1},
    {"Latin-1 letters in the other case", "Caf\xE9", 0, "cAF\xC9", 0, 1},
    {"Latin-1 letter left out", "Caf\xE9", 0, "Caf", 0, 0},
    {"Latin-1 letter for its ASCII look-alike", "Caf\xE9", 0, "Cafe", 0, 0},
    {"ASCII stored, Latin-1 look-alike typed", "Cafe", 0, "Caf\xE9", 0, 0},
    {"the high half only", "\xA0\xFF\xD7\xF7", 0, "\xA0\xFF\xD7\xF7", 0, 1},
    {"the high half, one changed", "\xA0\xFF\xD7\xF7", 0, "\xA0\xFF\xD7\xF6", 0, 0},
    {"keys with no character between the letters", "Secret7", "Secret7", 0, 1, 1},
    {"keys with no character for the last letter", "Secret7", "Secret", 0, 1, 0},
};

TEST_P(Typed, OnlyTheStoredPasswordOpens) {
    const TypedCase& c = GetParam();
    Protect(c.stored);
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    DWORD done = 200;
    if (c.keys) {
        for (const char* p = c.keys; *p; p++) {
            done = Type(done, std::string(1, *p).c_str());
            if (c.noCharacterKeys)
                for (WORD vk : {(WORD)VK_F5, (WORD)VK_F12, (WORD)0x5B, (WORD)0xFF}) done = Tap(done, vk);
        }
    } else {
        std::string chars = c.chars;
        At(150, [chars] { PostChars(chars); });
    }
    Tap(done + 10, VK_RETURN);
    if (c.opens) {
        EXPECT_EQ(Run("/s", done + 500), 0);
        EXPECT_EQ(forcedEnd, 0) << c.what;
        EXPECT_LT(endTime, done + 20) << c.what;
        return;
    }
    int noticeSeen = 0;
    At(done + 30, [&] { noticeSeen = SaverRunning() && Notices().size() == 1; });
    // the way out types keys: a password that keys can type
    At(done + 60, [] { StorePassword("Secret7"); });
    DWORD enter = WayOut(done + 100);
    ExpectWayOut(enter, done + 800, c.what);
    EXPECT_EQ(noticeSeen, 1) << c.what << ": the wrong text did not bring the notice";
}

INSTANTIATE_TEST_SUITE_P(Cases, Typed, ::testing::ValuesIn(TypedCases));

// ---- control.ini taken away or replaced while the prompt is open ------------------------
// The lock fails closed: when no password can be read, nothing opens it.
struct ProfileCase {
    const char* what;
    std::function<void(LockAttack*)> change; // done with the prompt open (at 150 ms)
    const char* typed;                       // then typed into the box, and Enter
    int opens;
    int readable; // a password can still be read (else stderr says that none can, once)
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.what; }

class ProfileGone : public LockAttack, public ::testing::WithParamInterface<ProfileCase> {
public:
    using LockAttack::ProfilePath;
    void Remove() { unlink(ProfilePath().c_str()); }
    void Replace(const std::string& text) {
        std::string temporary = ProfilePath("replacement.ini");
        WriteFile(temporary, text);
        rename(temporary.c_str(), ProfilePath().c_str());
    }
    std::string original;
};

const ProfileCase ProfileCases[] = {
    {"deleted, an empty box", [](LockAttack* r) { static_cast<ProfileGone*>(r)->Remove(); }, "", 0, 0},
    {"deleted, the right password", [](LockAttack* r) { static_cast<ProfileGone*>(r)->Remove(); }, "Secret7", 0, 0},
    {"replaced by an empty file, an empty box", [](LockAttack* r) { static_cast<ProfileGone*>(r)->Replace(""); }, "", 0,
     0},
    {"replaced without the password, an empty box",
     [](LockAttack* r) { static_cast<ProfileGone*>(r)->Replace("[Screen Saver.Moiray]\nPWProtected=1\n"); }, "", 0, 0},
    {"replaced with protection off and no password, an empty box",
     [](LockAttack* r) { static_cast<ProfileGone*>(r)->Replace("[Screen Saver.Moiray]\nPWProtected=0\n"); }, "", 0, 0},
    {"replaced with an empty password, an empty box",
     [](LockAttack* r) { static_cast<ProfileGone*>(r)->Replace("[ScreenSaver]\nPassword=\n"); }, "", 0, 0},
    {"replaced by bytes that are no profile, an empty box",
     [](LockAttack* r) { static_cast<ProfileGone*>(r)->Replace(std::string("\0\xFF\x01[\n=\n", 7)); }, "", 0, 0},
    {"replaced by a directory, an empty box",
     [](LockAttack* r) {
         auto* run = static_cast<ProfileGone*>(r);
         run->Remove();
         mkdir(run->ProfilePath().c_str(), 0700);
     },
     "", 0, 0},
    {"replaced by one with another password, that password",
     [](LockAttack* r) {
         auto* run = static_cast<ProfileGone*>(r);
         run->Remove();
         StorePassword("Other9");
         WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", "1", "control.ini");
     },
     "Other9", 1, 1},
    {"replaced by one with another password, the old one",
     [](LockAttack* r) {
         auto* run = static_cast<ProfileGone*>(r);
         run->Remove();
         StorePassword("Other9");
     },
     "Secret7", 0, 1},
    {"deleted and put back, the right password",
     [](LockAttack* r) {
         auto* run = static_cast<ProfileGone*>(r);
         run->Remove();
         run->Replace(run->original);
     },
     "Secret7", 1, 1},
};

TEST_P(ProfileGone, NoPasswordReadMeansNoUnlock) {
    const ProfileCase& c = GetParam();
    original = ReadFile(ProfilePath());
    ASSERT_NE(original.find("Password=$y$"), std::string::npos);
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    At(150, [this] {
        ASSERT_NE(Prompt(), 0);
        GetParam().change(this);
    });
    DWORD typed = Type(200, c.typed);
    Tap(typed + 10, VK_RETURN);
    testing::internal::CaptureStderr();
    struct Said {
        const ProfileCase& c;
        ~Said() {
            std::string err = testing::internal::GetCapturedStderr();
            const char* line = "moiray: no password can be read from control.ini; the saver stays locked\n";
            EXPECT_EQ(err, c.readable ? "" : line) << c.what;
        }
    } said{c};
    if (c.opens) {
        EXPECT_EQ(Run("/s", typed + 500), 0);
        EXPECT_EQ(forcedEnd, 0) << c.what;
        EXPECT_LT(endTime, typed + 20) << c.what;
        return;
    }
    // Still locked with the file as the attack left it: a fresh prompt, an
    // empty box again. Then control.ini as it was, and the way out.
    int noticeSeen = 0, askedAgain = 0;
    At(typed + 30, [&] { noticeSeen = Notices().size() == 1; });
    Tap(typed + 40, VK_RETURN); // the notice's OK
    Tap(typed + 60, VK_SPACE);
    At(typed + 90, [&] { askedAgain = Prompt() != 0 && SaverRunning(); });
    Tap(typed + 100, VK_RETURN);
    Tap(typed + 120, VK_RETURN);
    At(typed + 150, [this] {
        rmdir(ProfilePath().c_str());
        Replace(original);
    });
    DWORD enter = WayOut(typed + 200);
    ExpectWayOut(enter, typed + 800, c.what);
    EXPECT_EQ(noticeSeen, 1) << c.what;
    EXPECT_EQ(askedAgain, 1) << c.what << ": the next key did not ask for the password";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileGone, ::testing::ValuesIn(ProfileCases));

// control.ini taken away while the saver runs, before any prompt: the next
// key still asks, and nothing but the password (once control.ini is back)
// ends the saver.
class ProfileGoneBefore : public LockAttack, public ::testing::WithParamInterface<int> {};

TEST_P(ProfileGoneBefore, TheNextKeyStillAsks) {
    std::string original = ReadFile(ProfilePath());
    HeadlessSetCursor(50, 50);
    At(100, [this] {
        unlink(ProfilePath().c_str());
        if (GetParam()) WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=0\n");
    });
    Tap(200, VK_SPACE);
    int asked = 0;
    At(250, [&] { asked = Prompt() != 0; });
    Tap(300, VK_RETURN); // an empty box
    Tap(350, VK_RETURN); // the notice's OK
    At(400, [this, original] { WriteFile(ProfilePath(), original); });
    DWORD enter = WayOut(450);
    ExpectWayOut(enter, 1200, GetParam() ? "replaced with protection off" : "deleted");
    EXPECT_EQ(asked, 1);
}

INSTANTIATE_TEST_SUITE_P(DeletedOrProtectionOff, ProfileGoneBefore, ::testing::Values(0, 1));

// The lock is armed when the saver window is made, before any input, only
// when protection is on and a password is stored; without a password the
// empty box still opens the saver, as it always has.
struct ArmCase {
    const char* protection; // PWProtected, or 0 for none
    const char* password;   // stored, "" for none
    int armed;
};

void PrintTo(const ArmCase& c, std::ostream* os) {
    *os << "PWProtected=" << (c.protection ? c.protection : "(none)") << " password \"" << c.password << "\"";
}

class Arming : public LockAttack, public ::testing::WithParamInterface<ArmCase> {};

TEST_P(Arming, AtTheSaverWindowsCreation) {
    Protect(GetParam().password);
    WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", GetParam().protection, "control.ini");
    int armedAtStart = -1;
    At(1, [&] { armedAtStart = LockArmed; });
    Tap(100, VK_RETURN);
    Tap(150, VK_RETURN); // the notice, when a wrong (empty) password brought one
    EXPECT_EQ(Run("/s", 300), 0);
    EXPECT_EQ(armedAtStart, GetParam().armed);
    // unarmed, the key closes the saver or the empty box opens it
    EXPECT_EQ(forcedEnd, GetParam().armed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Arming,
                         ::testing::Values(ArmCase{"1", "Secret7", 1}, ArmCase{"-1", "Secret7", 1}, ArmCase{"1", "", 0},
                                           ArmCase{"0", "Secret7", 0}, ArmCase{nullptr, "Secret7", 0}));

} // namespace
