// The characters the Wayland back end makes of keys: a German layout's
// shifted punctuation and letters, a dead key with the letter after it,
// AltGr, and the shortcuts that type nothing. The keymap is compiled from
// xkb-data as a compositor sends it, the compose table from libx11-data's
// en_US.UTF-8 (C.UTF-8 takes the same).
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
