// The command line chooses the mode; the exit code tells how the run ended.
#include "e2e/saver_run.h"

namespace {

struct LineCase {
    const char* text;
    int saver; // 1: saver mode, 0: setup mode
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class CommandLine : public SaverRun, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLine, ChoosesTheModeAndTheExitCode) {
    const LineCase& c = GetParam();
    int sawSaver = 0;
    char active[64] = "";
    At(10, [&] {
        sawSaver = SaverRunning();
        GetWindowText(GetActiveWindow(), active, sizeof active);
    });
    // the saver closes as the space goes down; the setup dialog's OK, which
    // has the focus, is pressed as it comes up
    HeadlessKey(20, VK_SPACE, 1);
    HeadlessKey(21, VK_SPACE, 0);
    INT code = Run(c.text);
    EXPECT_EQ(sawSaver, c.saver) << "\"" << c.text << "\"";
    EXPECT_EQ(forcedEnd, 0);
    if (c.saver) {
        EXPECT_EQ(code, 0) << "the saver's run ends with 0";
        EXPECT_GE(endTime, 20u);
    } else {
        EXPECT_EQ(code, 1) << "setup ends with 1";
        EXPECT_STREQ(active, "Moiray Setup") << "setup mode runs the setup dialog";
        EXPECT_EQ(endTime, 21u) << "and ends with it";
    }
    EXPECT_EQ(SaverWindow, 0);
}

const LineCase LineCases[] = {
    {"/s", 1},  {"-s", 1},  {"s", 1},  {"/S", 1}, {"-S", 1}, {"S", 1},       {"/c", 0},      {"-c", 0},
    {"c", 0},   {"/C", 0},  {"-C", 0}, {"C", 0},  {"", 0},   {"/s 1234", 0}, {"/c 1234", 0}, {" /s", 0},
    {"/s ", 0}, {"//s", 0}, {"/p", 0}, {"/a", 0}, {"ss", 0}, {"saver", 0},
};

INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, ::testing::ValuesIn(LineCases));

TEST_F(SaverRun, SecondSaverEndsAtOnceWithZero) {
    int sawSaver = 0;
    At(10, [&] { sawSaver = SaverRunning(); });
    HeadlessKey(20, VK_SPACE, 1);
    INT code = Run("/s", 2000, /*previous*/ 0x0123);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(sawSaver, 0);
    EXPECT_EQ(endTime, 0u);
}

TEST_F(SaverRun, SetupWithoutACallableProcedureEndsWithZero) {
    PlatformFailProcInstances(1);
    EXPECT_EQ(Run("/c"), 0);
    EXPECT_EQ(Run(""), 0);
    PlatformFailProcInstances(0);
}

TEST_F(SaverRun, SetupEndsWithOneOwnedOrNot) {
    EXPECT_EQ(RunSetupDialog(instance, 1), 1);
    EXPECT_EQ(RunSetupDialog(instance, 0), 1);
}

} // namespace
