// The saver window: its class and shape, the start of the drawing engine on
// the first erase-background and never again, five drawing steps per timer
// message, the swallowed system commands, and the input grab of a protected
// saver.
#include <cstring>
#include <vector>

#include "e2e/saver_run.h"
#include "platform/kernel/random.h"
#include "render/render.h"

namespace {

TEST_F(SaverRun, WindowCoversTheScreenTopMostWithoutFrame) {
    StartPlatform(320, 200, DISPLAY_MODE_8);
    LONG style = 0, exStyle = 0;
    RECT rect = {}, client = {};
    INT width = 0, height = 0;
    At(10, [&] {
        style = GetWindowLong(SaverWindow, GWL_STYLE);
        exStyle = GetWindowLong(SaverWindow, GWL_EXSTYLE);
        GetWindowRect(SaverWindow, &rect);
        GetClientRect(SaverWindow, &client);
        width = SaverSettings.ScreenWidth;
        height = SaverSettings.ScreenHeight;
    });
    HeadlessKey(20, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ((DWORD)style, WS_POPUP | WS_VISIBLE);
    EXPECT_NE((DWORD)exStyle & WS_EX_TOPMOST, 0u);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 200);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
}

// On a 160 x 120 screen one image is 8 + 15 + 120 = 143 drawing steps. With
// five steps per 1 ms timer message the first image is done after 29
// messages; at one step per message it would take 143.
TEST_F(SaverRun, FiveDrawingStepsPerTimerMessage) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    uint32_t at20 = 99, at40 = 0;
    At(20, [&] { at20 = RenderState.imagesCompleted; });
    At(40, [&] { at40 = RenderState.imagesCompleted; });
    HeadlessKey(50, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(at20, 0u);
    EXPECT_EQ(at40, 1u);
}

TEST_F(SaverRun, SecondEraseBackgroundDoesNothing) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    int checked = 0;
    At(30, [&] {
        DWORD state = RandomState();
        HDC dc = SaverDC;
        WORD timer = DrawTimer;
        Display* d = DisplayGet();
        std::vector<BYTE> before(d->indices, d->indices + d->width * d->height);
        // a changed file would show if the settings were read again
        WritePrivateProfileString("Screen Saver.Moiray", "Waves", "7", "control.ini");
        LRESULT r = SendMessage(SaverWindow, WM_ERASEBKGND, (WPARAM)SaverDC, 0);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(RandomState(), state) << "re-seeded";
        EXPECT_EQ(SaverDC, dc);
        EXPECT_EQ(DrawTimer, timer);
        EXPECT_NE(DrawTimer, 0);
        EXPECT_EQ(SaverSettings.Waves, 2) << "settings read again";
        EXPECT_EQ(std::vector<BYTE>(d->indices, d->indices + d->width * d->height), before) << "screen erased";
        checked = 1;
    });
    HeadlessKey(50, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(checked, 1);
}

// Without a drawing timer the engine is still started once, never again,
// and torn down at the end.
TEST_F(SaverRun, NoTimerStartsOnceAndStillTearsDown) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    PlatformFailTimers(1);
    int checked = 0;
    At(30, [&] {
        EXPECT_EQ(DrawTimer, 0);
        EXPECT_NE(SaverDC, 0);
        EXPECT_EQ(RenderState.started, 1);
        DWORD state = RandomState();
        HDC dc = SaverDC;
        SendMessage(SaverWindow, WM_ERASEBKGND, (WPARAM)SaverDC, 0);
        EXPECT_EQ(RandomState(), state);
        EXPECT_EQ(SaverDC, dc);
        EXPECT_EQ(RenderState.started, 1);
        checked = 1;
    });
    HeadlessKey(50, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    PlatformFailTimers(0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_EQ(RenderState.started, 0) << "the tear-down did not run";
    EXPECT_EQ(RenderState.rowBuffer, nullptr);
    EXPECT_EQ(paletteHandle, 0);
}

TEST_F(SaverRun, CloseAndScreenSaveCommandsAreSwallowed) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    int alive = 0;
    At(20, [&] {
        EXPECT_EQ(SendMessage(SaverWindow, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
        EXPECT_EQ(SendMessage(SaverWindow, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
        PostMessage(SaverWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessage(SaverWindow, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    });
    At(40, [&] { alive = SaverRunning() && ClosePending == 0; });
    EXPECT_EQ(Run("/s", 100), 0);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(forcedEnd, 1) << "the saver closed on a system command";
}

TEST_F(SaverRun, WindowRefusesToBecomeInactive) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    LRESULT refused = 1;
    At(20, [&] { refused = SendMessage(SaverWindow, WM_NCACTIVATE, 0, 0); });
    HeadlessKey(40, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(refused, 0);
}

// The input grab of a protected saver, seen from the back end.
std::vector<int> GrabCalls;
int RecordGrab(int on) {
    GrabCalls.push_back(on);
    return 1;
}

struct GrabCase {
    const char* profile;
    int grabbed;
};

void PrintTo(const GrabCase& c, std::ostream* os) { *os << "profile \"" << c.profile << "\""; }

class SaverGrab : public SaverRun, public ::testing::WithParamInterface<GrabCase> {};

TEST_P(SaverGrab, ProtectedSaverGrabsInputWhileItRuns) {
    static Backend recording;
    recording = *HeadlessBackend();
    recording.setGrab = RecordGrab;
    GrabCalls.clear();
    StartPlatform(160, 120, DISPLAY_MODE_8, &recording);
    WriteFile(ProfilePath(), GetParam().profile);
    std::vector<int> whileRunning;
    At(20, [&] { whileRunning = GrabCalls; });
    HeadlessKey(30, VK_SPACE, 1);
    EXPECT_EQ(Run("/s", 100), 0);
    if (GetParam().grabbed) {
        EXPECT_EQ(whileRunning, std::vector<int>({1}));
        EXPECT_EQ(GrabCalls, std::vector<int>({1, 0}));
    } else {
        EXPECT_TRUE(whileRunning.empty());
        EXPECT_TRUE(GrabCalls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Protection, SaverGrab,
                         ::testing::Values(GrabCase{"", 0}, GrabCase{"[Screen Saver.Moiray]\nPWProtected=0\n", 0},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=1\n", 1},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=-1\n", 1},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=40000\n", 1},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=65535\n", 1},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=yes\n", 1},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=True\n", 1},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=0x1\n", 1},
                                           GrabCase{"[Screen Saver.Moiray]\nPWProtected=off\n", 0}));

// A grab that another program holds: the saver says so once on stderr, asks
// again every 100 ms until it has it, and stays locked meanwhile.
int RefusalsLeft;
std::vector<DWORD> GrabAskedAt;
int RefusingGrab(int on) {
    if (!on) return 1;
    GrabAskedAt.push_back(HeadlessClock());
    if (RefusalsLeft > 0) {
        RefusalsLeft--;
        return 0;
    }
    return 1;
}

TEST_F(SaverRun, RefusedGrabIsAskedForAgainEvery100ms) {
    static Backend refusing;
    refusing = *HeadlessBackend();
    refusing.setGrab = RefusingGrab;
    StartPlatform(320, 240, DISPLAY_MODE_8, &refusing);
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=1\n");
    RefusalsLeft = 3;
    HeadlessSetCursor(50, 50);
    HeadlessKey(150, VK_SPACE, 1); // while the grab is refused
    int locked = 0;
    At(200, [&] { locked = SaverRunning() && ClosePending == 1 && !IsWindowEnabled(SaverWindow); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run("/s", 600), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(locked, 1) << "the prompt is open over the saver";
    EXPECT_EQ(forcedEnd, 1);
    EXPECT_EQ(GrabAskedAt, std::vector<DWORD>({0, 100, 200, 300}));
    size_t first = err.find("holds the keyboard or pointer grab");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("holds the keyboard or pointer grab", first + 1), std::string::npos) << err;
}

} // namespace

// The screen changes size (monitors come or go): the windowing system may
// move the pointer with them, so movement is measured afresh from the
// pointer's next position; more than 3 pixels from there still closes.
TEST_F(SaverRun, MovementIsMeasuredAfreshAfterTheScreenChanges) {
    HeadlessMouseMove(20, 100, 100);
    HeadlessResize(200, 800, 600);
    HeadlessMouseMove(250, 140, 100); // where the change left the pointer
    HeadlessMouseMove(300, 142, 100);
    int beforeMove = 0;
    At(450, [&] { beforeMove = SaverRunning(); });
    HeadlessMouseMove(500, 144, 100); // 4 pixels from where it is measured from
    EXPECT_EQ(Run("/s", 1000), 0);
    EXPECT_EQ(beforeMove, 1) << "the pointer moved with the screen: no close";
    EXPECT_EQ(forcedEnd, 0) << "4 pixels from the pointer's place after the change close the saver";
}
