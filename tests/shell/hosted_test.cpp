// The saver in a host's window (a screen-saver daemon or a locker handed the
// window over): the host owns input and locking, so nothing the saver
// receives closes it or opens its prompt, it grabs nothing, the corner rule
// does not apply, and a resized window restarts the image at its new size.
// And the saver over several monitors centres its prompt on the primary one.
#include <cstdlib>

#include "password/unlock_fixture.h"
#include "platform/headless/headless.h"
#include "render/render.h"

namespace {

int GrabCalls;
int CountingGrab(int) {
    GrabCalls++;
    return 1;
}

// A protected saver with a password stored, run as a host's window on a
// back end that counts the grabs asked of it.
class HostedRun : public UnlockRun {
protected:
    void SetUp() override {
        UnlockRun::SetUp();
        counting = *HeadlessBackend();
        counting.setGrab = CountingGrab;
        GrabCalls = 0;
        PlatformShutdown();
        PlatformSetHosted(1);
        StartPlatform(320, 240, DISPLAY_MODE_8, &counting);
        ASSERT_EQ(PlatformHosted(), 1);
    }
    Backend counting;
};

// Each kind of input a host might pass on, at 100 ms; the saver is still up
// and unprompted at 300 ms, and a SIGTERM's close ends it with 0.
struct InputCase {
    const char* name;
    void (*script)();
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class HostedInput : public HostedRun, public ::testing::WithParamInterface<InputCase> {};

TEST_P(HostedInput, NeverClosesNorAsks) {
    HeadlessSetCursor(50, 50);
    GetParam().script();
    int checked = 0;
    At(300, [&] {
        EXPECT_TRUE(SaverRunning());
        EXPECT_TRUE(Prompts().empty()) << "the host locks, not the saver";
        EXPECT_EQ(ClosePending, 0);
        checked = 1;
    });
    HeadlessClose(400);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, 400u);
    EXPECT_LT(endTime, 410u) << "the close ends the run at once";
    EXPECT_EQ(GrabCalls, 0) << "the saver grabs nothing in a host's window";
}

const InputCase InputCases[] = {
    {"a key", [] { UnlockRun::Tap(100, 'A'); }},
    {"Escape", [] { UnlockRun::Tap(100, VK_ESCAPE); }},
    {"Alt+F4", [] { UnlockRun::Tap(100, VK_F4, VK_MENU); }},
    {"a long move",
     [] {
         HeadlessMouseMove(100, 60, 60);
         HeadlessMouseMove(110, 200, 200);
     }},
    {"a click",
     [] {
         HeadlessButton(100, 0, 1);
         HeadlessButton(110, 0, 0);
     }},
    {"losing the focus after a move",
     [] {
         HeadlessMouseMove(100, 60, 60);
         // far from there as the application loses the activation
         HeadlessAt(
             110,
             [](void*) {
                 SetCursorPos(200, 200);
                 SendMessage(SaverWindow, WM_ACTIVATEAPP, 0, 0);
             },
             0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Inputs, HostedInput, ::testing::ValuesIn(InputCases));

TEST_F(HostedRun, StartsWithThePointerInTheCorner) {
    HeadlessSetCursor(315, 235);
    int started = 0;
    At(100, [&] { started = SaverRunning(); });
    HeadlessClose(200);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(started, 1) << "the corner rule is the desktop's, not a host's";
}

TEST_F(HostedRun, AskPasswordLetsTheHostDecide) {
    At(50, [&] { EXPECT_EQ(AskPassword(SaverWindow), 1); });
    HeadlessClose(100);
    EXPECT_EQ(Run("/s"), 0);
}

// The window grows at 200 ms and shrinks at 1200: each time the screen, the
// saver window and the image take the new size, and the new image is drawn
// over all of it.
TEST_F(HostedRun, AResizedWindowRestartsTheImageAtItsSize) {
    HeadlessResize(200, 400, 300);
    HeadlessResize(1200, 200, 150);
    struct Seen {
        INT screenW, screenH, windowW, windowH, imageW, imageH;
        int drawnAtFarCorner;
    } grown = {}, shrunk = {};
    auto look = [](Seen* s) {
        RECT r;
        GetWindowRect(SaverWindow, &r);
        s->screenW = GetSystemMetrics(SM_CXSCREEN);
        s->screenH = GetSystemMetrics(SM_CYSCREEN);
        s->windowW = (INT)(r.right - r.left);
        s->windowH = (INT)(r.bottom - r.top);
        s->imageW = SaverSettings.ScreenWidth;
        s->imageH = SaverSettings.ScreenHeight;
        Display* d = DisplayGet();
        // the new image's first pass reaches the bottom-right pixel
        s->drawnAtFarCorner = (DisplayPixel(d->width - 1, d->height - 1) & 0xFFFFFF) != 0;
    };
    At(1100, [&] { look(&grown); });
    At(2100, [&] { look(&shrunk); });
    HeadlessClose(2200);
    EXPECT_EQ(Run("/s", 3000), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_EQ(grown.screenW, 400);
    EXPECT_EQ(grown.screenH, 300);
    EXPECT_EQ(grown.windowW, 400);
    EXPECT_EQ(grown.windowH, 300);
    EXPECT_EQ(grown.imageW, 400);
    EXPECT_EQ(grown.imageH, 300);
    EXPECT_EQ(grown.drawnAtFarCorner, 1);
    EXPECT_EQ(shrunk.imageW, 200);
    EXPECT_EQ(shrunk.imageH, 150);
    EXPECT_EQ(shrunk.windowW, 200);
    EXPECT_EQ(shrunk.drawnAtFarCorner, 1);
}

// Two monitors of 320x240 side by side, the primary one on the right: the
// prompt opened by a key is centred on it, not on the whole screen.
TEST_F(UnlockRun, ThePromptIsCentredOnThePrimaryMonitor) {
    StartPlatform(640, 240, DISPLAY_MODE_8);
    Protect("Secret7");
    HeadlessSetPrimaryArea(320, 0, 320, 240);
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    RECT r = {};
    At(300, [&] {
        ASSERT_NE(Prompt(), (HWND)0);
        GetWindowRect(Prompt(), &r);
    });
    Run("/s", 400);
    EXPECT_EQ((r.left + r.right) / 2, 480) << "the middle of the right-hand monitor";
    EXPECT_EQ((r.top + r.bottom) / 2, 120);
}

// A prompt larger than the primary monitor (a DPI far too high for it,
// which no cap has brought down) keeps its top-left corner on the monitor,
// its caption and box there to see, instead of centring off its edges.
TEST_F(UnlockRun, APromptLargerThanTheMonitorKeepsItsTopLeftCornerOnIt) {
    setenv("MOIRAY_DPI", "960", 1);
    StartPlatform(640, 240, DISPLAY_MODE_8);
    unsetenv("MOIRAY_DPI");
    Protect("Secret7");
    HeadlessSetPrimaryArea(320, 0, 320, 240);
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    RECT r = {};
    At(300, [&] {
        ASSERT_NE(Prompt(), (HWND)0);
        GetWindowRect(Prompt(), &r);
    });
    Run("/s", 400);
    EXPECT_GT(r.right - r.left, 320) << "the prompt is wider than the monitor at 960 DPI";
    EXPECT_EQ(r.left, 320) << "the monitor's left edge";
    EXPECT_EQ(r.top, 0) << "the monitor's top";
}

// The screen changes under the open prompt, as the saver window follows
// the monitors: two monitors side by side with the right one primary, then
// one again, then only the primary monitor moving within the same screen.
// Each time the saver window covers the screen, a new image starts at its
// size, and the prompt is centred on the primary monitor again.
TEST_F(UnlockRun, ThePromptFollowsThePrimaryMonitorWhenTheScreenChanges) {
    HeadlessSetCursor(50, 50);
    Tap(100, VK_SPACE);
    struct Step {
        DWORD at;
        INT width, height;              // the screen's new size
        INT areaX, areaY, areaW, areaH; // the primary monitor's (width 0: the whole screen)
        INT centreX, centreY;           // where the prompt's middle is to be
    };
    static const Step Steps[] = {
        {300, 1280, 480, 640, 0, 640, 480, 960, 240},
        {600, 640, 480, 0, 0, 0, 0, 320, 240},
        {900, 640, 480, 0, 0, 320, 240, 160, 120},
    };
    struct Seen {
        RECT prompt, saver;
        INT imageW, imageH;
    } seen[3] = {};
    for (int i = 0; i < 3; i++) {
        const Step& s = Steps[i];
        At(s.at - 50, [s] { HeadlessSetPrimaryArea(s.areaX, s.areaY, s.areaW, s.areaH); });
        HeadlessResize(s.at, s.width, s.height);
        At(s.at + 200, [&seen, i] {
            ASSERT_NE(Prompt(), (HWND)0);
            GetWindowRect(Prompt(), &seen[i].prompt);
            GetWindowRect(SaverWindow, &seen[i].saver);
            seen[i].imageW = SaverSettings.ScreenWidth;
            seen[i].imageH = SaverSettings.ScreenHeight;
        });
    }
    Run("/s", 1200);
    for (int i = 0; i < 3; i++) {
        const Step& s = Steps[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].saver.right - seen[i].saver.left, s.width);
        EXPECT_EQ(seen[i].saver.bottom - seen[i].saver.top, s.height);
        EXPECT_EQ(seen[i].imageW, s.width);
        EXPECT_EQ(seen[i].imageH, s.height);
        EXPECT_LE(std::abs((seen[i].prompt.left + seen[i].prompt.right) / 2 - s.centreX), 1);
        EXPECT_LE(std::abs((seen[i].prompt.top + seen[i].prompt.bottom) / 2 - s.centreY), 1);
    }
}

TEST(WorkArea, IsTheWholeScreenForOneMonitor) {
    PlatformConfig config = {};
    config.screenWidth = 300;
    config.screenHeight = 200;
    ASSERT_NE(PlatformInit(&config), 0);
    RECT area = {};
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 200);
    // an area reaching past the screen is cut to it
    HeadlessSetPrimaryArea(200, -10, 300, 100);
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.left, 200);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 90);
    EXPECT_FALSE(SystemParametersInfo(0, 0, &area, 0));
    HeadlessReset();
    PlatformShutdown();
}

} // namespace
