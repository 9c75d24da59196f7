// The platform's options come off the front of the command line: the host's
// window (-root, -window-id, /p, XSCREENSAVER_WINDOW), --help, --version;
// what follows is the saver's. Ids that are not ids are refused, never read
// as some other number.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

struct OptionCase {
    std::vector<const char*> words; // after the program's name
    const char* variable;           // XSCREENSAVER_WINDOW, 0: unset
    int first;                      // the result: the saver's first word, -1 refused
    int host;
    unsigned long id;
    int help, version;
    const char* error; // part of the message when refused
    int window, fps;
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    for (const char* w : c.words) *os << w << " ";
    if (c.variable) *os << "XSCREENSAVER_WINDOW=" << c.variable;
}

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, AreTakenOffTheFront) {
    const OptionCase& c = GetParam();
    if (c.variable)
        setenv("XSCREENSAVER_WINDOW", c.variable, 1);
    else
        unsetenv("XSCREENSAVER_WINDOW");
    std::vector<char*> argv = {(char*)"moiray"};
    for (const char* w : c.words) argv.push_back((char*)w);
    argv.push_back(0);
    PlatformOptions o;
    int first = PlatformTakeOptions((int)argv.size() - 1, argv.data(), &o);
    unsetenv("XSCREENSAVER_WINDOW");
    EXPECT_EQ(first, c.first);
    if (c.first < 0) {
        EXPECT_NE(std::string(o.error).find(c.error), std::string::npos) << o.error;
        return;
    }
    EXPECT_EQ(o.host, c.host);
    EXPECT_EQ(o.windowId, c.id);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.window, c.window);
    EXPECT_EQ(o.fps, c.fps);
}

const OptionCase OptionCases[] = {
    // nothing of the platform's: all of it is the saver's
    {{}, 0, 1, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 0},
    {{"/s"}, 0, 1, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 0},
    {{"/c", "-root"}, 0, 1, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 0}, // only at the front
    {{"--help"}, 0, 2, PLATFORM_HOST_NONE, 0, 1, 0, "", 0, 0},
    {{"-H"}, 0, 2, PLATFORM_HOST_NONE, 0, 1, 0, "", 0, 0},
    {{"--version", "/s"}, 0, 2, PLATFORM_HOST_NONE, 0, 0, 1, "", 0, 0},
    // the host's window
    {{"-root"}, 0, 2, PLATFORM_HOST_ROOT, 0, 0, 0, "", 0, 0},
    {{"-root", "/s"}, 0, 2, PLATFORM_HOST_ROOT, 0, 0, 0, "", 0, 0},
    {{"-window-id", "0x2a00007"}, 0, 3, PLATFORM_HOST_WINDOW, 0x2a00007, 0, 0, "", 0, 0},
    {{"-window-id", "44040199"}, 0, 3, PLATFORM_HOST_WINDOW, 44040199, 0, 0, "", 0, 0},
    {{"/p", "0X1F"}, 0, 3, PLATFORM_HOST_WINDOW, 0x1F, 0, 0, "", 0, 0},
    {{}, "0x400001", 1, PLATFORM_HOST_WINDOW, 0x400001, 0, 0, "", 0, 0},
    {{}, "4194305", 1, PLATFORM_HOST_WINDOW, 4194305, 0, 0, "", 0, 0},
    {{}, "", 1, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 0}, // set but empty: none
    // a daemon's command says -root and its variable names the window
    {{"-root"}, "0x600002", 2, PLATFORM_HOST_WINDOW, 0x600002, 0, 0, "", 0, 0},
    // an id on the command line comes before the variable
    {{"-window-id", "0x11"}, "0x600002", 3, PLATFORM_HOST_WINDOW, 0x11, 0, 0, "", 0, 0},
    // refused
    {{}, "wayland-1", -1, 0, 0, 0, 0, "XSCREENSAVER_WINDOW=\"wayland-1\" is not an X window id", 0, 0},
    {{}, "0x", -1, 0, 0, 0, 0, "is not an X window id", 0, 0},
    {{}, "-12", -1, 0, 0, 0, 0, "is not an X window id", 0, 0},
    {{}, "+12", -1, 0, 0, 0, 0, "is not an X window id", 0, 0},
    {{}, " 12", -1, 0, 0, 0, 0, "is not an X window id", 0, 0},
    {{}, "12junk", -1, 0, 0, 0, 0, "is not an X window id", 0, 0},
    {{}, "0", -1, 0, 0, 0, 0, "is not an X window id", 0, 0},
    {{}, "0x20000000", -1, 0, 0, 0, 0, "is not an X window id", 0, 0},              // beyond 29 bits
    {{}, "99999999999999999999999", -1, 0, 0, 0, 0, "is not an X window id", 0, 0}, // beyond any number
    {{"-window-id"}, 0, -1, 0, 0, 0, 0, "-window-id needs a window id", 0, 0},
    {{"/p", "preview"}, 0, -1, 0, 0, 0, 0, "/p \"preview\" is not an X window id", 0, 0},
    // the id after "=", as hosts write it too
    {{"--window-id=0x2a00007"}, 0, 2, PLATFORM_HOST_WINDOW, 0x2a00007, 0, 0, "", 0, 0},
    {{"-window-id=44040199", "/s"}, 0, 2, PLATFORM_HOST_WINDOW, 44040199, 0, 0, "", 0, 0},
    {{"--window-id="}, 0, -1, 0, 0, 0, 0, "--window-id \"\" is not an X window id", 0, 0},
    {{"--window-id=wayland-1"}, 0, -1, 0, 0, 0, 0, "\"wayland-1\" is not an X window id", 0, 0},
    // the options every hack takes, in both spellings, any case, any order
    {{"--root", "--fps"}, 0, 3, PLATFORM_HOST_ROOT, 0, 0, 0, "", 0, 1},
    {{"-fps", "-root"}, 0, 3, PLATFORM_HOST_ROOT, 0, 0, 0, "", 0, 1},
    {{"--FPS", "/s"}, 0, 2, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 1},
    {{"--window"}, 0, 2, PLATFORM_HOST_NONE, 0, 0, 0, "", 1, 0},
    {{"-window", "--fps"}, 0, 3, PLATFORM_HOST_NONE, 0, 0, 0, "", 1, 1},
    {{"--install", "--mono", "--visual", "default", "-root"}, 0, 6, PLATFORM_HOST_ROOT, 0, 0, 0, "", 0, 0},
    {{"-visual=TrueColor", "-install"}, 0, 3, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 0},
    {{"--visual"}, 0, -1, 0, 0, 0, 0, "--visual needs a visual's name", 0, 0},
    {{"--visual="}, 0, -1, 0, 0, 0, 0, "--visual needs a visual's name", 0, 0},
    {{"--window-id"}, 0, -1, 0, 0, 0, 0, "--window-id needs a window id", 0, 0},
    // any other word that begins with "--" is refused, wherever it is
    {{"--bogus"}, 0, -1, 0, 0, 0, 0, "unrecognised option: --bogus", 0, 0},
    {{"--root", "--bogus"}, 0, -1, 0, 0, 0, 0, "unrecognised option: --bogus", 0, 0},
    {{"--fps=1"}, 0, -1, 0, 0, 0, 0, "unrecognised option: --fps=1", 0, 0},
    {{"--"}, 0, -1, 0, 0, 0, 0, "unrecognised option: --", 0, 0},
    {{"/c", "--bogus"}, 0, -1, 0, 0, 0, 0, "unrecognised option: --bogus", 0, 0},
    {{"/s", "--fps"}, 0, -1, 0, 0, 0, 0, "--fps comes after \"/s\": options come before the mode", 0, 0},
    // a single dash keeps the old rule: the saver's text (setup)
    {{"-bogus"}, 0, 1, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 0},
    {{"/c", "-fps"}, 0, 1, PLATFORM_HOST_NONE, 0, 0, 0, "", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Lines, Options, ::testing::ValuesIn(OptionCases));

// A number in a variable is digits only: a blank or a sign on either side is
// refused, where the variables are checked and where MOIRAY_DPI is read.
TEST(Environment, ANumberIsDigitsOnly) {
    const struct {
        const char* text;
        int good;
    } cases[] = {{"96", 1},  {"48", 1}, {"960", 1}, {" 96", 0}, {"96 ", 0},  {"\t96", 0}, {"+96", 0},
                 {"-96", 0}, {"47", 0}, {"961", 0}, {"", 0},    {"0096", 1}, {"9 6", 0}};
    for (const auto& c : cases) {
        setenv("MOIRAY_DPI", c.text, 1);
        testing::internal::CaptureStderr();
        int good = PlatformCheckEnvironment("moiray");
        std::string said = testing::internal::GetCapturedStderr();
        unsetenv("MOIRAY_DPI");
        EXPECT_EQ(good, c.good) << "MOIRAY_DPI=\"" << c.text << "\"";
        EXPECT_EQ(said.empty(), c.good == 1) << said;
        long value = 0;
        EXPECT_EQ(PlatformWholeNumber(c.text, 48, 960, &value), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(value, atol(c.text));
        }
    }
}

} // namespace
