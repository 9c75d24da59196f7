// What a run of the saver leaves behind: control.ini exactly as it was (or
// still missing), a black screen and the system palette as before.
#include <sys/stat.h>

#include <vector>

#include "e2e/saver_run.h"
#include "palette/palette.h"
#include "render/render.h"

namespace {

TEST_F(SaverRun, RunNeverChangesControlIni) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    const std::string contents =
        "; hand-edited\r\n[ScreenSaver]\r\nPassword=XYZ\r\n\r\n[Screen Saver.Moiray]\r\nWaves = 7\r\n"
        "Rate=500\r\nType=3\r\nSAVED_0=Mine 3 50 4 5 6 2 1\r\n[Other]\nkey=value\n";
    WriteFile(ProfilePath(), contents);
    struct stat before;
    ASSERT_EQ(stat(ProfilePath().c_str(), &before), 0);
    HeadlessMouseMove(100, 10, 10);
    HeadlessMouseMove(150, 60, 60);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_EQ(ReadFile(ProfilePath()), contents);
    struct stat after;
    ASSERT_EQ(stat(ProfilePath().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
}

TEST_F(SaverRun, RunCreatesNoControlIni) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    HeadlessKey(100, VK_RETURN, 1);
    EXPECT_EQ(Run("/s"), 0);
    struct stat st;
    EXPECT_NE(stat(ProfilePath().c_str(), &st), 0);
}

// The engine is started at the first erase-background and torn down when
// the window goes: buffers freed, palette engine gone.
TEST_F(SaverRun, TearDownFreesTheEngine) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    int runningChecked = 0;
    At(50, [&] {
        EXPECT_EQ(RenderState.started, 1);
        EXPECT_NE(paletteHandle, 0);
        EXPECT_NE(WaveTable, nullptr);
        EXPECT_NE(RenderState.rowBuffer, nullptr);
        runningChecked = 1;
    });
    HeadlessKey(100, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(runningChecked, 1);
    EXPECT_EQ(RenderState.started, 0);
    EXPECT_EQ(paletteHandle, 0);
    EXPECT_EQ(WaveTable, nullptr);
    EXPECT_EQ(RenderState.rowBuffer, nullptr);
    EXPECT_EQ(RenderState.columnSums, nullptr);
    EXPECT_EQ(DrawTimer, 0);
}

TEST_F(SaverRun, TearDownLeavesTheScreenBlackAndThePaletteRestored) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    std::vector<uint32_t> before = SystemPalette();
    int drawn = 0, animated = 0;
    At(150, [&] {
        drawn = !ScreenAllBlack();
        std::vector<uint32_t> now = SystemPalette();
        for (int i = 10; i <= 244; i++)
            if (now[i] != before[i]) animated = 1;
    });
    HeadlessKey(200, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_EQ(drawn, 1) << "nothing was drawn while the saver ran";
    EXPECT_EQ(animated, 1) << "the palette never changed while the saver ran";
    EXPECT_TRUE(ScreenAllBlack());
    std::vector<uint32_t> after = SystemPalette();
    for (int i = 10; i <= 244; i++) EXPECT_EQ(after[i], before[i]) << "system palette entry " << i;
}

} // namespace

namespace {

// A close request from the system (a signal, the window manager) ends the
// run the ordinary way: exit code 0, the engine torn down.
TEST_F(SaverRun, CloseRequestEndsTheRun) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    HeadlessClose(60);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, 60u);
    EXPECT_LT(endTime, 65u);
    EXPECT_EQ(RenderState.started, 0);
}

} // namespace

namespace {

// The saver runs and closes in every display mode.
class DisplayModes : public SaverRun, public ::testing::WithParamInterface<int> {};

TEST_P(DisplayModes, RunsDrawsAndCloses) {
    StartPlatform(160, 120, GetParam());
    int drawn = 0;
    At(200, [&] { drawn = !ScreenAllBlack(); });
    HeadlessKey(250, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_EQ(drawn, 1) << "mode " << GetParam();
    EXPECT_EQ(RenderState.started, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayModes, ::testing::Values(DISPLAY_MODE_4, DISPLAY_MODE_8, DISPLAY_MODE_24));

} // namespace
