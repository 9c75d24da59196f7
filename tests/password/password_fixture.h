// What the password tests share: keys typed on the virtual clock, a fresh
// platform with the saver's resources and texts loaded (as the setup
// dialog's LoadSettings loads them), the stored value read straight from
// control.ini, and a scrambled text.
#pragma once

#include <string>

#include "password/password.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "support/harness.h"

// A key pressed at `at` and let go a millisecond later, with `held` (Shift,
// Alt, Ctrl) around it when asked. The time after it.
inline DWORD TapKey(DWORD at, WORD vk, WORD held = 0) {
    if (held) HeadlessKey(at, held, 1);
    HeadlessKey(at, vk, 1);
    HeadlessKey(at + 1, vk, 0);
    if (held) HeadlessKey(at + 1, held, 0);
    return at + 2;
}

// Letters (upper case typed with Shift) and digits, one every 2 ms; the
// time after the last.
inline DWORD TypeText(DWORD at, const char* text) {
    for (const char* p = text; *p; p++) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            at = TapKey(at, (WORD)(c - 32));
        else if (c >= 'A' && c <= 'Z')
            at = TapKey(at, (WORD)c, VK_SHIFT);
        else
            at = TapKey(at, (WORD)c);
    }
    return at;
}

class PasswordTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SaverInstance = instance;
        ResourcesInstall();
        LoadSettings();
    }

    // The value of Password in [ScreenSaver] as the profile holds it.
    static std::string StoredValue() {
        char value[PasswordValueCapacity];
        ReadStoredPassword(value, sizeof value);
        return value;
    }
    static void SetStoredValue(const std::string& value) {
        WritePrivateProfileString("ScreenSaver", "Password", value.c_str(), "control.ini");
    }
    static std::string Scrambled(const std::string& text) {
        char buffer[PasswordValueCapacity] = {};
        text.copy(buffer, sizeof buffer - 1);
        ScramblePassword(buffer);
        return buffer;
    }
};
