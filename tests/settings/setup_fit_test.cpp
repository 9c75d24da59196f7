// The dialogs' DPI is capped so that the setup dialog, the largest, fits the
// primary monitor: at 288 or 960 DPI on a 640x480 screen, or at 96 on a
// 320x200 one, it would be larger than the screen with its OK off it. The
// cap lowers the DPI to one at which the dialog fits and still fills most
// of the monitor; where it fits already, the DPI stays.
#include <cstdlib>
#include <string>

#include "settings/setup_fixture.h"

namespace {

INT g_monitorWidth, g_monitorHeight;
int MonitorSize(INT* width, INT* height) {
    *width = g_monitorWidth;
    *height = g_monitorHeight;
    return 1;
}

struct FitCase {
    INT screenWidth, screenHeight;
    int dpi;                         // MOIRAY_DPI
    INT monitorWidth, monitorHeight; // the back end's monitorSize; 0: no hook
    int lowered;                     // 1: the DPI must come down
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.screenWidth << "x" << c.screenHeight << " at " << c.dpi << " DPI";
    if (c.monitorWidth) *os << ", monitor " << c.monitorWidth << "x" << c.monitorHeight;
}

class SetupFit : public SetupDialogTest, public ::testing::WithParamInterface<FitCase> {
protected:
    void TearDown() override {
        unsetenv("MOIRAY_DPI");
        SetupDialogTest::TearDown();
    }
};

TEST_P(SetupFit, TheSetupDialogFitsThePrimaryMonitor) {
    const FitCase& c = GetParam();
    setenv("MOIRAY_DPI", std::to_string(c.dpi).c_str(), 1);
    static Backend monitored;
    monitored = *HeadlessBackend();
    monitored.monitorSize = c.monitorWidth ? MonitorSize : nullptr;
    g_monitorWidth = c.monitorWidth;
    g_monitorHeight = c.monitorHeight;
    StartPlatform(c.screenWidth, c.screenHeight, DISPLAY_MODE_8, &monitored);
    Prepare();
    ASSERT_EQ(PlatformDpi(), c.dpi);
    INT dpi = PlatformFitDialogDpi(MAKEINTRESOURCE(DLG_SETUP));
    EXPECT_EQ(dpi, PlatformDpi());
    if (c.lowered)
        EXPECT_LT(dpi, c.dpi);
    else
        EXPECT_EQ(dpi, c.dpi);
    INT areaWidth = c.monitorWidth ? c.monitorWidth : c.screenWidth;
    INT areaHeight = c.monitorWidth ? c.monitorHeight : c.screenHeight;
    int checked = 0;
    At(10, [&] {
        RECT r, ok;
        GetWindowRect(Dialog(), &r);
        GetWindowRect(GetDlgItem(Dialog(), IDOK), &ok);
        INT width = (INT)(r.right - r.left), height = (INT)(r.bottom - r.top);
        EXPECT_LE(width, areaWidth);
        EXPECT_LE(height, areaHeight);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(ok.right, c.screenWidth) << "OK is on the screen";
        EXPECT_LE(ok.bottom, c.screenHeight);
        if (c.lowered) {
            // as large as it may be, near enough: the next steps up would not fit
            EXPECT_GE(width * 100, areaWidth * 85) << width << "x" << height;
            EXPECT_LE(MulDiv(width, dpi + 8, dpi), areaWidth + 20) << "not much smaller than it could be";
        }
        checked = 1;
    });
    Press(20, VK_RETURN); // OK has the focus, and is there to press
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(checked, 1);
}

const FitCase
    FitCases[] =
        {
            {640, 480, 288, 0, 0, 1},      {640, 480, 960, 0, 0, 1},   {320, 200, 96, 0, 0, 1},
            {640, 480, 96, 0, 0, 0},       {1920, 1080, 192, 0, 0, 0}, {1280, 960, 192, 0, 0, 0},
            {1280, 960, 192, 640, 480, 1}, // the back end's monitor, not the screen, is what must be fitted
            {640, 480, 48, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Screens, SetupFit, ::testing::ValuesIn(FitCases));

// Without a font nothing can be measured, and the DPI stays as it was.
TEST_F(SetupDialogTest, NoFontLeavesTheDpiAlone) {
    std::string config = profileDir + "/no-fonts.conf";
    WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    setenv("MOIRAY_DPI", "960", 1);
    StartPlatform(640, 480, DISPLAY_MODE_8);
    Prepare();
    EXPECT_EQ(PlatformFitDialogDpi(MAKEINTRESOURCE(DLG_SETUP)), 960);
    EXPECT_EQ(PlatformFitDialogDpi(MAKEINTRESOURCE(12345)), 960) << "no such template";
    unsetenv("FONTCONFIG_FILE");
    unsetenv("MOIRAY_DPI");
}

} // namespace
