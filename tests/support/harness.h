// A fresh platform for each test: a temporary profile directory named by
// MOIRAY_WINDIR, the headless back end at a chosen screen size and display
// mode, the virtual clock at 0, the platform's test switches off. Under
// CTest each test runs in its own process (gtest_discover_tests), so the
// program's globals start fresh too; a test program run whole runs its
// tests one after another in one process, and the fixtures that run the
// saver put its records back as a new process has them
// (support/saver_records.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/win16.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;    // StartPlatform(640, 480, DISPLAY_MODE_8)
    void TearDown() override; // PlatformShutdown, remove the directory

    // Restart the platform with another screen or display mode, on the
    // headless back end or on a copy of it with hooks of the test's own.
    void StartPlatform(INT width, INT height, int mode, const Backend* backend = 0);
    // Full path of a file in the profile directory.
    std::string ProfilePath(const char* file = "control.ini") const;
    // Whole contents of a file ("" when missing), and writing one.
    std::string ReadFile(const std::string& path) const;
    void WriteFile(const std::string& path, const std::string& contents) const;

    std::string profileDir;
    HINSTANCE instance = 0;
};
