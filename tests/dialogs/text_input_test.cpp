// Text from the person's keyboard layout: the characters a back end with
// text input hands over (INPUT_CHAR, Unicode) reach the edit boxes as
// Windows-1252, one that the code page lacks is refused with a beep, and
// the keys that type no text still come from TranslateMessage. And the
// bell: MessageBeep rings the back end's bell, and so do a refused
// character and a message box with an icon.
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// The headless back end as one that gives the typed text.
Backend WithTextInput() {
    Backend b = *HeadlessBackend();
    b.textInput = 1;
    return b;
}

std::vector<UINT> g_hostChars; // WM_CHAR the host window was sent
HWND g_focusOnKey = 0;         // where a key-down in the host moves the focus

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) g_hostChars.push_back((UINT)wParam);
    if (message == WM_KEYDOWN && g_focusOnKey) {
        SetFocus(g_focusOnKey);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class TextInput : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Start(&backend);
    }
    void Start(const Backend* b) {
        StartPlatform(640, 480, DISPLAY_MODE_8, b);
        g_hostChars.clear();
        g_focusOnKey = 0;
        WNDCLASS wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = instance;
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "TextHost";
        ASSERT_TRUE(RegisterClass(&wc));
        host = CreateWindow("TextHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, instance, 0);
        ASSERT_TRUE(host);
        box = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 300, 24, host,
                           (HMENU)7, instance, 0);
        ASSERT_TRUE(box);
        SetFocus(box);
        Drain();
    }
    void Drain() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // A key as a layout types it: its key-down, the characters it finished
    // (none for a dead key), its key-up.
    void Key(WORD vk, std::vector<DWORD> characters, bool shift = false) {
        DWORD t = HeadlessClock();
        if (shift) HeadlessKey(t, VK_SHIFT, 1);
        HeadlessKey(t, vk, 1);
        for (DWORD c : characters) HeadlessChar(t, c);
        HeadlessKey(t, vk, 0);
        if (shift) HeadlessKey(t, VK_SHIFT, 0);
        Drain();
    }
    std::string Text() {
        char buffer[256] = "";
        GetWindowText(box, buffer, sizeof buffer);
        return buffer;
    }

    Backend backend = WithTextInput();
    Backend silent = {}; // the platform keeps using the record it started with
    HWND host = 0, box = 0;
};

// A German layout's keys: the characters are the layout's, not a US
// keyboard's, and reach the box as their Windows-1252 codes.
TEST_F(TextInput, TheBoxGetsTheLayoutsCharactersInWindows1252) {
    const struct {
        const char* what;
        WORD vk;
        bool shift;
        std::vector<DWORD> typed;
        const char* text;
    } keys[] = {
        {"Shift+7 on a German layout", '7', true, {'/'}, "/"},
        {"the dead acute: nothing yet", 0xDD, false, {}, ""},
        {"then e: e acute", 'E', false, {0xE9}, "\xE9"},
        {"u umlaut", 0xBA, false, {0xFC}, "\xFC"},
        {"sharp s", 0xDB, false, {0xDF}, "\xDF"},
        {"the euro sign (AltGr+E)", 'E', false, {0x20AC}, "\x80"},
        {"a compose sequence's two characters at once", 'Z', false, {'z', 0x153}, "z\x9C"},
    };
    std::string expected;
    for (const auto& k : keys) {
        Key(k.vk, k.typed, k.shift);
        expected += k.text;
        EXPECT_EQ(Text(), expected) << k.what;
    }
    EXPECT_EQ(HeadlessBells(), 0);
    // the keys that type no text come from the keys themselves
    Key(VK_BACK, {});
    expected.pop_back();
    EXPECT_EQ(Text(), expected) << "Backspace";
}

// A character that Windows-1252 lacks is refused with a beep, not dropped
// silently and not typed as some other character.
TEST_F(TextInput, ACharacterOutsideTheCodePageIsRefusedWithABeep) {
    Key('A', {'a'});
    for (DWORD c : {0x0141u, 0x4E2Du, 0x1F600u}) { // L with stroke, a CJK character, an emoji
        int before = HeadlessBells();
        Key('L', {c});
        EXPECT_EQ(Text(), "a") << std::hex << c;
        EXPECT_EQ(HeadlessBells(), before + 1) << std::hex << c;
    }
}

// Without text input (the headless back end as it is) the characters come
// from the keys as a US keyboard types them, and handed-in text is not
// typed a second time.
TEST_F(TextInput, WithoutTextInputTheKeysMakeTheCharactersAndTextIsIgnored) {
    Start(HeadlessBackend());
    Key('7', {'/'}, true);
    EXPECT_EQ(Text(), "&");
}

// With text input a printable key makes no character of its own, so each
// character is typed once.
TEST_F(TextInput, EachCharacterIsTypedOnce) {
    Key('A', {'a'});
    Key('B', {'B'}, true);
    Key(VK_SPACE, {' '});
    EXPECT_EQ(Text(), "aB ");
}

// The character of a key goes where its key went down: a key that moves
// the focus into a box (as a key that opens the unlock prompt does) does not
// type into it.
TEST_F(TextInput, TheCharacterGoesWhereItsKeyWentDown) {
    SetFocus(host);
    g_focusOnKey = box;
    DWORD t = HeadlessClock();
    HeadlessKey(t, 'X', 1);
    HeadlessChar(t + 1, 'x'); // handed over after the key-down was dispatched
    Drain();
    HeadlessSetClock(t + 1);
    Drain();
    EXPECT_EQ(GetFocus(), box);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(g_hostChars, std::vector<UINT>{'x'});
}

// ---- the bell ---------------------------------------------------------------------

TEST_F(TextInput, MessageBeepRingsTheBackEndsBellWithItsType) {
    MessageBeep(0);
    MessageBeep(MB_ICONEXCLAMATION);
    ASSERT_EQ(HeadlessBells(), 2);
    EXPECT_EQ(HeadlessBell(0), 0u);
    EXPECT_EQ(HeadlessBell(1), (UINT)MB_ICONEXCLAMATION);
    // a back end without the hook: silent, and nothing breaks
    silent = *HeadlessBackend();
    silent.bell = 0;
    Start(&silent);
    MessageBeep(0);
    EXPECT_EQ(HeadlessBells(), 0);
}

void PressEnter(void*) {
    HeadlessKey(HeadlessClock(), VK_RETURN, 1);
    HeadlessKey(HeadlessClock(), VK_RETURN, 0);
}

// A message box with an icon rings once as it opens, with the icon's
// sound; one without an icon is silent.
TEST_F(TextInput, AMessageBoxWithAnIconRingsTheBellAsItOpens) {
    const struct {
        UINT type;
        int rings;
    } cases[] = {{MB_OK, 0},
                 {MB_OK | MB_ICONHAND, 1},
                 {MB_OKCANCEL | MB_ICONQUESTION, 1},
                 {MB_OK | MB_ICONEXCLAMATION, 1},
                 {MB_OK | MB_ICONASTERISK, 1}};
    for (const auto& c : cases) {
        Start(&backend);
        HeadlessAt(HeadlessClock() + 10, PressEnter, 0);
        EXPECT_EQ(MessageBox(host, "Something went wrong.", "Moiray", c.type), IDOK) << c.type;
        ASSERT_EQ(HeadlessBells(), c.rings) << c.type;
        EXPECT_EQ(HeadlessBell(0), c.rings ? c.type & 0x00F0 : 0u) << c.type;
    }
}

} // namespace
