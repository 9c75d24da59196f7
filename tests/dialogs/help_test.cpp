// The help engine: a help file's context maps to an HTML page, found in
// MOIRAY_HELPDIR or beside the program; the headless back end records what
// would be shown.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/harness.h"

namespace {

class Help : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        pages = profileDir + "/help";
        mkdir(pages.c_str(), 0700);
        setenv("MOIRAY_HELPDIR", pages.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("MOIRAY_HELPDIR");
        PlatformTest::TearDown();
    }
    std::string pages;
};

// Help not shown says why in one line on stderr: the page it looked for
// and the folders it looked in, or the help file that names no page.
TEST_F(Help, AContextOpensItsPageAndAMissingOneNothingWithTheCauseOnStderr) {
    WriteFile(pages + "/control-9000.html", "<p>password</p>");
    std::string folders = pages + ", ";
    struct Case {
        const char* file;
        UINT command;
        DWORD context;
        BOOL shown;
        const char* page; // the page recorded, "" for none
        std::string said; // the line on stderr, "" for none
    } cases[] = {
        {"control.hlp", HELP_CONTEXT, 9000, TRUE, "control-9000.html", ""},
        {"CONTROL.HLP", HELP_CONTEXT, 9000, TRUE, "control-9000.html", ""}, // help file names ignore case
        {"control.hlp", HELP_CONTEXT, 9001, FALSE, "", "control-9001.html is in none of " + folders},
        {"other.hlp", HELP_CONTEXT, 9000, FALSE, "", "other-9000.html is in none of " + folders},
        {"../control.hlp", HELP_CONTEXT, 9000, TRUE, "control-9000.html", ""},                  // only the name counts
        {"con trol.hlp", HELP_CONTEXT, 9000, FALSE, "", "\"con trol.hlp\" names no help file"}, // not a plain name
        {"", HELP_CONTEXT, 9000, FALSE, "", "\"\" names no help file"},
        {"control.hlp", HELP_QUIT, 0, TRUE, "", ""}, // nothing to show, and no failure
    };
    for (const Case& c : cases) {
        int before = HeadlessHelpRequestCount();
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinHelp(0, c.file, c.command, c.context), c.shown) << c.file << " " << c.context;
        std::string said = testing::internal::GetCapturedStderr();
        if (c.said.empty()) {
            EXPECT_EQ(said, "") << c.file << " " << c.context;
        } else {
            EXPECT_EQ(said.rfind("moiray: help was not shown: ", 0), 0u) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_EQ(said.back(), '\n') << said;
        }
        if (*c.page) {
            ASSERT_EQ(HeadlessHelpRequestCount(), before + 1) << c.file;
            std::string shown = HeadlessHelpRequest(before);
            EXPECT_EQ(shown.substr(shown.size() - strlen(c.page)), c.page);
            EXPECT_EQ(shown[0], '/'); // a full path for the viewer
        } else {
            EXPECT_EQ(HeadlessHelpRequestCount(), before) << c.file << " " << c.context;
        }
    }
}

TEST_F(Help, WithoutAViewerNothingIsShownAndStderrSaysSo) {
    WriteFile(pages + "/control-9000.html", "<p>password</p>");
    static Backend noViewer;
    noViewer = *HeadlessBackend();
    noViewer.showHelp = 0;
    StartPlatform(640, 480, DISPLAY_MODE_8, &noViewer);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "moiray: help was not shown: this display has no help viewer\n");
    EXPECT_NE(PlatformHelpPage("control.hlp", 9000), "");
}

} // namespace
