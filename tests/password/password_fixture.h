// What the password tests share: a fresh platform with the saver's resources
// and texts loaded (as the setup dialog's LoadSettings loads them), the
// stored value read straight from control.ini, and a scrambled text.
#pragma once

#include <string>

#include "password/password.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "support/harness.h"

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
