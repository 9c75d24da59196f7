// What closes the saver and what does not, as a user meets it: the corner at
// start, mouse movement, keys and buttons, the cursor after a click, and a
// protected saver.
#include <vector>

#include "e2e/saver_run.h"

namespace {

// The default screen is 640 x 480: the corner square holds x >= 610 and
// y >= 450.
struct CornerCase {
    INT x, y;
    int starts;
};

void PrintTo(const CornerCase& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }

class Corner : public SaverRun, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(Corner, CursorInTheCornerKeepsTheSaverFromStarting) {
    const CornerCase& c = GetParam();
    HeadlessSetCursor(c.x, c.y);
    int sawSaver = 0;
    At(10, [&] { sawSaver = SaverRunning(); });
    HeadlessKey(20, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(sawSaver, c.starts) << c.x << "," << c.y;
    EXPECT_EQ(forcedEnd, 0);
    if (!c.starts) {
        EXPECT_EQ(endTime, 0u) << "no message loop without a window";
    }
}

const CornerCase CornerCases[] = {
    {609, 479, 1},                // x = width - 31
    {639, 449, 1},                // y = height - 31
    {609, 449, 1}, {610, 450, 0}, // x = width - 30, y = height - 30
    {639, 479, 0}, {620, 460, 0}, {0, 0, 1}, {320, 240, 1}, {639, 0, 1}, {0, 479, 1},
};

INSTANTIATE_TEST_SUITE_P(Positions, Corner, ::testing::ValuesIn(CornerCases));

TEST_F(SaverRun, CornerFollowsTheScreenSize) {
    StartPlatform(320, 200, DISPLAY_MODE_8);
    HeadlessSetCursor(290, 170);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(endTime, 0u);
}

// Mouse movement: the first position is the reference; the saver closes once
// the cursor is more than 3 pixels (|dx| + |dy|) away from it.
struct Point {
    INT x, y;
};

struct MoveCase {
    const char* what;
    std::vector<Point> moves; // after the first move to (100, 100), 20 ms apart
    int closesAt;             // index into moves, or -1: stays
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class Movement : public SaverRun, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Movement, ClosesBeyondThreePixelsFromTheReference) {
    const MoveCase& c = GetParam();
    HeadlessSetCursor(100, 100);
    HeadlessMouseMove(20, 100, 100);
    for (size_t i = 0; i < c.moves.size(); i++) HeadlessMouseMove((DWORD)(40 + 20 * i), c.moves[i].x, c.moves[i].y);
    DWORD last = (DWORD)(40 + 20 * c.moves.size());
    int aliveBeforeClose = -1;
    if (c.closesAt > 0) At((DWORD)(30 + 20 * c.closesAt), [&] { aliveBeforeClose = SaverRunning(); });
    EXPECT_EQ(Run("/s", last + 50), 0);
    if (c.closesAt < 0) {
        EXPECT_EQ(forcedEnd, 1) << c.what;
    } else {
        DWORD at = (DWORD)(40 + 20 * c.closesAt);
        EXPECT_EQ(forcedEnd, 0) << c.what;
        EXPECT_GE(endTime, at) << c.what;
        EXPECT_LT(endTime, at + 5) << c.what;
        if (c.closesAt > 0) {
            EXPECT_EQ(aliveBeforeClose, 1) << c.what;
        }
    }
}

const MoveCase MoveCases[] = {
    {"d = 3 stays", {{102, 101}}, -1},
    {"d = 4 closes", {{102, 102}}, 0},
    {"d = 4 to the upper left closes", {{98, 98}}, 0},
    {"3 along one axis stays", {{100, 97}}, -1},
    {"4 along one axis closes", {{96, 100}}, 0},
    {"four 1-pixel moves close at the fourth", {{101, 100}, {102, 100}, {103, 100}, {104, 100}}, 3},
    {"back and forth near the reference stays", {{102, 101}, {98, 99}, {101, 102}, {100, 100}, {97, 100}}, -1},
    {"a large jump closes", {{400, 300}}, 0},
};

INSTANTIATE_TEST_SUITE_P(Moves, Movement, ::testing::ValuesIn(MoveCases));

// Keys and buttons close at once.
struct PressCase {
    const char* what;
    int key; // 1 key, 0 button
    WORD code;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.what; }

class Press : public SaverRun, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Press, ClosesAtOnce) {
    const PressCase& c = GetParam();
    HeadlessSetCursor(200, 150);
    if (c.key)
        HeadlessKey(50, c.code, 1);
    else
        HeadlessButton(50, c.code, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(forcedEnd, 0) << c.what;
    EXPECT_GE(endTime, 50u) << c.what;
    EXPECT_LT(endTime, 55u) << c.what;
}

const PressCase PressCases[] = {
    {"space", 1, VK_SPACE}, {"escape", 1, VK_ESCAPE}, {"letter A", 1, 'A'},
    {"F1", 1, VK_F1},       {"shift", 1, VK_SHIFT},   {"alt", 1, VK_MENU},
    {"left button", 0, 0},  {"middle button", 0, 1},  {"right button", 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Presses, Press, ::testing::ValuesIn(PressCases));

// After a click the cursor ends one pixel up and one right of where it was.
// When the system refuses to move the cursor on both axes, the second move
// (one left and one up) is refused as well and the cursor stays.
struct NudgeCase {
    int refuseX, refuseY;
    Point final;
};

void PrintTo(const NudgeCase& c, std::ostream* os) { *os << "refuse x " << c.refuseX << ", y " << c.refuseY; }

class Nudge : public SaverRun, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(Nudge, CursorAfterAClick) {
    const NudgeCase& c = GetParam();
    HeadlessSetCursor(200, 150);
    HeadlessRefuseCursorWarp(c.refuseX, c.refuseY);
    HeadlessButton(50, 0, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(forcedEnd, 0);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, c.final.x);
    EXPECT_EQ(p.y, c.final.y);
}

INSTANTIATE_TEST_SUITE_P(Warps, Nudge,
                         ::testing::Values(NudgeCase{0, 0, {201, 149}}, NudgeCase{1, 1, {200, 150}},
                                           NudgeCase{1, 0, {200, 149}}, NudgeCase{0, 1, {201, 150}}));

// A protected saver does not close on a key, a click or movement while its
// prompt cannot be given (no procedure instance can be made for it); the
// saver keeps drawing, keeps the focus, and a cancelled movement records a
// new reference.
TEST_F(SaverRun, ProtectedSaverStaysOnInput) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=1\n");
    PlatformFailProcInstances(1);
    HeadlessSetCursor(50, 50);
    HeadlessKey(20, VK_SPACE, 1);
    HeadlessButton(30, 0, 1);
    HeadlessMouseMove(40, 50, 50);
    HeadlessMouseMove(50, 80, 80);
    int checked = 0;
    At(60, [&] {
        EXPECT_TRUE(SaverRunning());
        EXPECT_EQ(ClosePending, 0);
        EXPECT_EQ(GetFocus(), SaverWindow);
        EXPECT_EQ(MouseReferenceSet, 0);
        checked = 1;
    });
    // protection is read at every close attempt
    At(70, [&] { WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", "0", "control.ini"); });
    HeadlessKey(80, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, 80u);
    EXPECT_LT(endTime, 85u);
}

} // namespace

namespace {

// Losing activation counts as movement, measured from the reference like a
// mouse message; gaining it does nothing.
struct ActivationCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    Point cursor; // where the cursor is when the message comes
    int closes;
};

void PrintTo(const ActivationCase& c, std::ostream* os) { *os << c.what; }

class Activation : public SaverRun, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(Activation, DeactivationIsAMovementTest) {
    const ActivationCase& c = GetParam();
    HeadlessSetCursor(100, 100);
    HeadlessMouseMove(20, 100, 100);
    At(30, [&] {
        SetCursorPos(c.cursor.x, c.cursor.y);
        SendMessage(SaverWindow, c.message, c.wParam, 0);
    });
    EXPECT_EQ(Run("/s", 100), 0);
    EXPECT_EQ(forcedEnd, !c.closes) << c.what;
    if (c.closes) {
        EXPECT_LT(endTime, 35u) << c.what;
    }
}

const ActivationCase ActivationCases[] = {
    {"application deactivated, d = 3", WM_ACTIVATEAPP, 0, {102, 101}, 0},
    {"application deactivated, d = 4", WM_ACTIVATEAPP, 0, {102, 102}, 1},
    {"window deactivated, d = 3", WM_ACTIVATE, WA_INACTIVE, {100, 103}, 0},
    {"window deactivated, d = 4", WM_ACTIVATE, WA_INACTIVE, {100, 104}, 1},
    {"window activated far away", WM_ACTIVATE, WA_ACTIVE, {300, 300}, 0},
    {"application activated far away", WM_ACTIVATEAPP, 1, {300, 300}, 0},
};

INSTANTIATE_TEST_SUITE_P(Messages, Activation, ::testing::ValuesIn(ActivationCases));

// A deactivation before any mouse message only records the reference.
TEST_F(SaverRun, FirstDeactivationRecordsTheReference) {
    HeadlessSetCursor(100, 100);
    At(20, [&] { SendMessage(SaverWindow, WM_ACTIVATEAPP, 0, 0); });
    HeadlessMouseMove(40, 102, 101);
    HeadlessMouseMove(60, 102, 102);
    EXPECT_EQ(Run("/s", 200), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, 60u);
    EXPECT_LT(endTime, 65u);
}

// After a refused close attempt caused by mouse movement, the next mouse
// message records a new reference; the saver then closes only 4 pixels from
// there.
TEST_F(SaverRun, RefusedMovementStartsFromTheNextMouseMessage) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=1\n");
    PlatformFailProcInstances(1); // every close attempt is refused without a prompt
    HeadlessSetCursor(50, 50);
    HeadlessMouseMove(20, 50, 50);
    HeadlessMouseMove(40, 60, 60); // refused: protected
    At(50, [&] { WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", "0", "control.ini"); });
    HeadlessMouseMove(60, 61, 61);  // the new reference
    HeadlessMouseMove(80, 63, 62);  // d = 3 from it
    HeadlessMouseMove(100, 65, 61); // d = 4
    int aliveAt90 = 0;
    At(90, [&] { aliveAt90 = SaverRunning(); });
    EXPECT_EQ(Run("/s", 300), 0);
    EXPECT_EQ(aliveAt90, 1);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, 100u);
    EXPECT_LT(endTime, 105u);
}

// After a refused close attempt caused by a key, the old reference stays: a
// small further move can close the saver at once.
TEST_F(SaverRun, RefusedKeyKeepsTheReference) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=1\n");
    PlatformFailProcInstances(1); // every close attempt is refused without a prompt
    HeadlessSetCursor(50, 50);
    HeadlessMouseMove(20, 50, 50);
    HeadlessMouseMove(30, 52, 50); // d = 2
    HeadlessKey(40, VK_SPACE, 1);  // refused: protected
    int referenceKept = 0;
    At(50, [&] {
        referenceKept = MouseReferenceSet == 1 && MouseReference.x == 50 && MouseReference.y == 50;
        WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", "0", "control.ini");
    });
    HeadlessMouseMove(60, 54, 50); // d = 4 from the old reference
    EXPECT_EQ(Run("/s", 300), 0);
    EXPECT_EQ(referenceKept, 1);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_GE(endTime, 60u);
    EXPECT_LT(endTime, 65u);
}

} // namespace

namespace {

// A windowing system that refuses the first cursor move outright and lets
// the later ones through: the nudge then goes one pixel left and up.
int WarpCalls;
int RefusingWarp(INT x, INT y) {
    if (WarpCalls++ == 0) return 0;
    return HeadlessBackend()->warpCursor(x, y);
}

TEST_F(SaverRun, NudgeGoesLeftWhenTheFirstMoveIsRefused) {
    static Backend refusing;
    refusing = *HeadlessBackend();
    refusing.warpCursor = RefusingWarp;
    StartPlatform(640, 480, DISPLAY_MODE_8, &refusing);
    HeadlessSetCursor(200, 150);
    HeadlessButton(50, 0, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(forcedEnd, 0);
    EXPECT_EQ(WarpCalls, 2);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 149);
}

} // namespace
