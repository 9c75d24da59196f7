// With no font to show its prompt in (fontconfig pinned to an empty
// configuration of the test's own), a protected saver does not start: it
// ends at once with exit code 1 and one line on stderr, having made no
// window and grabbed nothing, since a lock that cannot ask for its password
// would never open; a session lock of the desktop's own that the back end
// took as it started is let go again. A saver that needs no prompt runs all
// the same, and setup mode says why its dialog does not show.
#include <cstdlib>
#include <string>
#include <vector>

#include "password/unlock_fixture.h"
#include "support/fonts.h"

namespace {

std::vector<int> GrabCalls;
int RecordGrab(int on) {
    GrabCalls.push_back(on);
    return 1;
}
int SessionUnlocks; // a session lock of the desktop's own let go
void RecordUnlock() { SessionUnlocks++; }

class NoFontRun : public UnlockRun {
protected:
    void SetUp() override {
        UnlockRun::SetUp(); // the password stored, protection on
        std::string config = profileDir + "/no-fonts.conf";
        WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        GrabCalls.clear();
        SessionUnlocks = 0;
        static Backend recording;
        recording = *HeadlessBackend();
        recording.setGrab = RecordGrab;
        recording.unlockSession = RecordUnlock; // as a back end that locks the session as it starts
        StartPlatform(320, 240, DISPLAY_MODE_8, &recording);
    }
    void TearDown() override {
        setenv("FONTCONFIG_FILE", TestFontconfig().c_str(), 1); // the tests' own fonts again
        UnlockRun::TearDown();
    }
};

const char PromptLine[] = "moiray: the password prompt cannot be shown (no usable font for \"MS Sans Serif\": "
                          "fontconfig offers no face that FreeType can load); the saver does not start\n";

struct NoFontCase {
    const char* what;
    const char* profile; // the saver's section; the stored password stays
    int hosted;
    int starts; // 1: the saver runs and a key ends it with 0; 0: it ends at once with 1
};

void PrintTo(const NoFontCase& c, std::ostream* os) { *os << c.what; }

class NoFontSaver : public NoFontRun, public ::testing::WithParamInterface<NoFontCase> {};

TEST_P(NoFontSaver, StartsOnlyWhenNoPromptIsNeeded) {
    const NoFontCase& c = GetParam();
    WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", c.profile, "control.ini");
    if (c.hosted) {
        PlatformShutdown();
        PlatformSetHosted(1);
        StartPlatform(320, 240, DISPLAY_MODE_8);
        ASSERT_EQ(PlatformHosted(), 1);
    }
    int sawSaver = 0;
    At(10, [&] { sawSaver = SaverRunning(); });
    HeadlessSetCursor(50, 50);
    Tap(20, VK_SPACE);
    testing::internal::CaptureStderr();
    INT code = Run("/s", 200);
    std::string said = testing::internal::GetCapturedStderr();
    if (c.starts) {
        EXPECT_EQ(sawSaver, 1);
        EXPECT_EQ(said, "");
        EXPECT_EQ(SessionUnlocks, 0);
        if (!c.hosted) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(forcedEnd, 0) << "a key ends a saver without protection";
        }
    } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(sawSaver, 0) << "no saver window";
        EXPECT_EQ(endTime, 0u) << "it ends at once";
        EXPECT_TRUE(GrabCalls.empty()) << "it grabbed the input";
        EXPECT_EQ(SessionUnlocks, 1) << "a session lock taken at the start is let go again";
        EXPECT_EQ(said, PromptLine);
    }
    EXPECT_EQ(SaverWindow, 0);
}

const NoFontCase NoFontCases[] = {
    {"protection on", "1", 0, 0},
    {"protection on by another number", "-1", 0, 0},
    {"protection off", "0", 0, 1},
    {"protection on in a host's window, where the host locks", "1", 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Profiles, NoFontSaver, ::testing::ValuesIn(NoFontCases));

TEST_F(NoFontRun, ProtectionWithoutAStoredPasswordStillNeedsThePrompt) {
    WritePrivateProfileString("ScreenSaver", "Password", "", "control.ini");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run("/s", 200), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), PromptLine);
    EXPECT_TRUE(GrabCalls.empty());
}

TEST_F(NoFontRun, SetupSaysWhyItsDialogDoesNotShow) {
    for (const char* line : {"/c", ""}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(line, 200), 1) << "setup ends with 1, as always";
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "moiray: the setup dialog cannot be shown (no usable font for \"Helv\": fontconfig offers no face "
                  "that FreeType can load)\n")
            << "\"" << line << "\"";
    }
}

// The templates count as much as the font: without the notice's template a
// wrong password would have nowhere to go.
TEST_F(UnlockRun, PromptReadyNeedsBothTemplatesOfTheLock) {
    for (UINT id : {(UINT)DLG_GETPASSWORD, (UINT)DLG_INVALIDPASSWORD}) {
        ResourcesInstall();
        EXPECT_EQ(PromptReady(), 1);
        PlatformRegisterDialog(MAKEINTRESOURCE(id), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(PromptReady(), 0) << id;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "moiray: the password prompt cannot be shown (no dialog template); the saver does not start\n");
    }
    // protection off: no prompt is needed
    WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", "0", "control.ini");
    EXPECT_EQ(PromptReady(), 1);
}

} // namespace
