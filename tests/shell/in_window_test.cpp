// The saver in an ordinary desktop window of its own (--window, a look at
// it): a protected saver there grabs nothing and asks for no password, the
// corner rule does not apply, the pointer's movement, its buttons and the
// loss of the activation leave it running; a key ends it with 0, and so
// does the window's close (the close request a protected full-screen saver
// refuses).
#include "password/unlock_fixture.h"
#include "platform/headless/headless.h"

namespace {

int GrabCalls;
int CountingGrab(int) {
    GrabCalls++;
    return 1;
}

class InWindowRun : public UnlockRun {
protected:
    void SetUp() override {
        UnlockRun::SetUp();
        counting = *HeadlessBackend();
        counting.setGrab = CountingGrab;
        GrabCalls = 0;
        PlatformShutdown();
        PlatformSetInWindow(1);
        StartPlatform(320, 240, DISPLAY_MODE_8, &counting);
        ASSERT_EQ(PlatformInWindow(), 1);
        ASSERT_EQ(PlatformHosted(), 0);
    }
    Backend counting;
};

struct EndCase {
    const char* name;
    void (*script)(); // at 300 ms
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class InWindowEnd : public InWindowRun, public ::testing::WithParamInterface<EndCase> {};

// The pointer's doings up to 250 ms leave it running, unprompted; the case's
// input at 300 ms ends it at once with 0, with no prompt either.
TEST_P(InWindowEnd, OnlyAKeyOrTheCloseEndsIt) {
    HeadlessSetCursor(315, 235); // the corner
    HeadlessMouseMove(100, 60, 60);
    HeadlessMouseMove(110, 200, 200);
    HeadlessButton(150, 0, 1);
    HeadlessButton(160, 0, 0);
    HeadlessButton(170, 2, 1);
    HeadlessButton(180, 2, 0);
    HeadlessAt(
        200, [](void*) { SendMessage(SaverWindow, WM_ACTIVATEAPP, 0, 0); }, 0);
    int checked = 0;
    At(250, [&] {
        EXPECT_TRUE(SaverRunning()) << "the corner rule, movement, buttons or the activation ended it";
        EXPECT_TRUE(Prompts().empty());
        EXPECT_EQ(ClosePending, 0);
        checked = 1;
    });
    GetParam().script();
    int prompted = 0;
    At(305, [&] { prompted = !Prompts().empty(); });
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(prompted, 0) << "no password in a desktop window";
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, 300u);
    EXPECT_LT(endTime, 320u);
    EXPECT_EQ(GrabCalls, 0) << "a desktop window grabs nothing";
}

const EndCase EndCases[] = {
    {"a key", [] { UnlockRun::Tap(300, 'A'); }},
    {"Escape", [] { UnlockRun::Tap(300, VK_ESCAPE); }},
    {"the window's close", [] { HeadlessCloseRequest(300); }},
};

INSTANTIATE_TEST_SUITE_P(Inputs, InWindowEnd, ::testing::ValuesIn(EndCases));

// A resize of the window restarts the image at the new size, as a host's does.
TEST_F(InWindowRun, FollowsTheWindowsSize) {
    HeadlessResize(200, 400, 300);
    INT imageW = 0, imageH = 0;
    At(1100, [&] {
        imageW = SaverSettings.ScreenWidth;
        imageH = SaverSettings.ScreenHeight;
    });
    UnlockRun::Tap(1200, VK_SPACE);
    EXPECT_EQ(Run("/s", 2000), 0);
    EXPECT_EQ(imageW, 400);
    EXPECT_EQ(imageH, 300);
}

} // namespace
