// The characters the Wayland back end makes of keys: a German layout's
// shifted punctuation and letters, a dead key with the letter after it,
// AltGr, and the shortcuts that type nothing. The keymap is compiled from
// xkb-data as a compositor sends it, the compose table from libx11-data's
// en_US.UTF-8 (C.UTF-8 takes the same). And the clipboard's text between
// Windows-1252 and what other clients read and give (UTF-8, X11's STRING).
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/wayland/wayland_internal.h"

class WaylandText : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C.UTF-8", 1);
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        ASSERT_NE(context, nullptr);
        xkb_rule_names names = {"evdev", "pc105", "de", "", ""};
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        ASSERT_NE(keymap, nullptr) << "no German keymap (xkb-data)";
        state = xkb_state_new(keymap);
        WaylandTextOpen(context);
    }
    void TearDown() override {
        WaylandTextClose();
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
        unsetenv("LC_ALL");
    }
    // A key typed with the modifiers held: its character.
    DWORD Type(uint32_t key, std::initializer_list<uint32_t> held = {}) {
        for (uint32_t m : held) xkb_state_update_key(state, m + 8, XKB_KEY_DOWN);
        xkb_state_update_key(state, key + 8, XKB_KEY_DOWN);
        DWORD c = WaylandKeyCharacter(state, key);
        xkb_state_update_key(state, key + 8, XKB_KEY_UP);
        for (uint32_t m : held) xkb_state_update_key(state, m + 8, XKB_KEY_UP);
        return c;
    }
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
};

TEST_F(WaylandText, TheLayoutsCharactersAreTyped) {
    static const struct {
        uint32_t key;
        std::initializer_list<uint32_t> held;
        DWORD typed;
        const char* what;
    } cases[] = {
        {KEY_Z, {}, 'y', "de swaps y and z"},
        {KEY_7, {KEY_LEFTSHIFT}, '/', "Shift+7 is a slash"},
        {KEY_LEFTBRACE, {}, 0xFC, "u with diaeresis has a key of its own"},
        {KEY_MINUS, {}, 0xDF, "sharp s"},
        {KEY_Q, {KEY_RIGHTALT}, '@', "AltGr+Q is an at sign, AltGr no Alt"},
        {KEY_A, {KEY_LEFTCTRL}, 0, "Ctrl+A is a shortcut"},
        {KEY_A, {KEY_LEFTALT}, 0, "Alt+A is a shortcut"},
        {KEY_A, {KEY_LEFTMETA}, 0, "the logo key's A is a shortcut"},
        {KEY_ENTER, {}, '\r', "Return (the core leaves out control characters)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Type(c.key, c.held), c.typed) << c.what;
}

TEST_F(WaylandText, ADeadKeyAndTheLetterAfterItTypeOneCharacter) {
    EXPECT_EQ(Type(KEY_EQUAL), 0u) << "the dead acute types nothing yet";
    EXPECT_EQ(Type(KEY_E), 0xE9u) << "e with acute";
    EXPECT_EQ(Type(KEY_E), (DWORD)'e') << "and the next e is a plain one";
}

// Our text as the selection's owner sends it, in UTF-8 and in ISO 8859-1.
TEST(WaylandClipboard, OurTextGoesOutInTheTypeAsked) {
    static const struct {
        const char* text; // Windows-1252
        const char* utf8;
        const char* latin1;
        const char* what;
    } cases[] = {
        {"Calm Sea", "Calm Sea", "Calm Sea", "ASCII is the same in both"},
        {"Caf\xE9", "Caf\xC3\xA9", "Caf\xE9", "e with acute"},
        {"\x80"
         "5",
         "\xE2\x82\xAC"
         "5",
         "?5", "the euro sign, which ISO 8859-1 lacks"},
        {"\x81", "?", "?", "one of the five codes that stand for no character"},
        {"a\r\nb", "a\r\nb", "a\r\nb", "line ends as they are"},
    };
    for (const auto& c : cases) {
        char out[64];
        size_t n = WaylandClipboardBytes(c.text, 0, out);
        EXPECT_EQ(std::string(out, n), c.utf8) << c.what;
        n = WaylandClipboardBytes(c.text, 1, out);
        EXPECT_EQ(std::string(out, n), c.latin1) << c.what << " (STRING)";
    }
}

// Another client's text as the edit boxes take it.
TEST(WaylandClipboard, TheirTextComesInAsWindows1252) {
    static const struct {
        const char* bytes;
        int latin1;
        const char* text;
        const char* what;
    } cases[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC"
         "5",
         0,
         "Caf\xE9 \x80"
         "5",
         "UTF-8's e with acute and euro sign"},
        {"\xCE\xA9mega", 0, "?mega", "omega, which the code page lacks"},
        {"\xF0\x9F\x8C\x8A!", 0, "?!", "a character beyond the first plane"},
        {"\x80x", 0, "?x", "a continuation byte without its lead"},
        {"ab\xC3", 0, "ab?", "a character cut short at the end"},
        {"\xC3x", 0, "?x", "a lead byte without its continuation"},
        {"Caf\xE9", 1, "Caf\xE9", "STRING's e with acute"},
        {"\x85", 1, "?", "a C1 control of ISO 8859-1, which the code page lacks"},
        {"one\ntwo", 0, "one\ntwo", "line ends as they are"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        int n = WaylandClipboardText(c.bytes, strlen(c.bytes), c.latin1, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, (size_t)n), c.text) << c.what;
        EXPECT_EQ(buffer[n], 0) << c.what;
    }
}

// The buffer's room is kept, and a zero in what came ends the text.
TEST(WaylandClipboard, TheBufferIsNeverOverrun) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(WaylandClipboardText("abcdef", 6, 0, buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(WaylandClipboardText("\xE2\x82\xAC\xE2\x82\xAC", 6, 0, buffer, 2), 1);
    EXPECT_STREQ(buffer, "\x80");
    static const char withZero[] = {'a', 0, 'b'};
    EXPECT_EQ(WaylandClipboardText(withZero, 3, 0, buffer, 4), 1);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(WaylandClipboardText("a", 1, 0, buffer, 0), 0);
}
