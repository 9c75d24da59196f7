// The settings of a command line as XScreenSaver's settings program writes
// it ("moiray --root --waves 9 --effect fade"): taken by the program's
// option reader, they reach SaverSettings and the run's image and palette
// over what control.ini says, for that run only; control.ini is left as it
// was, and what the command line does not name keeps control.ini's value.
#include <string>
#include <vector>

#include "e2e/saver_run.h"
#include "palette/palette.h"
#include "render/render.h"

namespace {

// Read words as the program's main does; 1 when all of them were options.
int TakeLine(std::vector<const char*> words, PlatformOptions* options) {
    std::vector<char*> argv = {(char*)"moiray"};
    for (const char* w : words) argv.push_back((char*)w);
    argv.push_back(0);
    int argc = (int)argv.size() - 1;
    return PlatformTakeOptions(argc, argv.data(), options, TakeSettingOption) == argc;
}

const char FileSettings[] = "[Screen Saver.Moiray]\nWaves=5\nRate=50\nType=3\nDelay=7\nTweak=9\nEffect=0\nShifted=0\n";

TEST_F(SaverRun, ACommandLinesSettingsReachTheRunAndAreNotWritten) {
    StartPlatform(160, 120, DISPLAY_MODE_8);
    WriteFile(ProfilePath(), FileSettings);
    PlatformOptions options;
    ASSERT_EQ(TakeLine({"--root", "--waves", "9", "--effect", "fade", "--type", "7", "--shifted"}, &options), 1)
        << options.error;
    EXPECT_EQ(options.host, PLATFORM_HOST_ROOT);
    int checked = 0;
    At(100, [&] {
        // named on the command line
        EXPECT_EQ(SaverSettings.Waves, 9);
        EXPECT_EQ(SaverSettings.Effect, 1);
        EXPECT_EQ(SaverSettings.Type, 7);
        EXPECT_EQ(SaverSettings.Shifted, 1);
        EXPECT_EQ(RenderState.waveCount, 9);
        EXPECT_EQ(RenderState.imageKind, 7);
        EXPECT_EQ(currentEffect, 1) << "the fade effect";
        // control.ini's
        EXPECT_EQ(SaverSettings.Rate, 50);
        EXPECT_EQ(SaverSettings.Delay, 7);
        EXPECT_EQ(SaverSettings.Tweak, 9);
        EXPECT_EQ(RenderState.paletteInterval, 101 - 50);
        EXPECT_EQ(RenderState.imageDuration, 7000);
        checked = 1;
    });
    HeadlessKey(200, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(ReadFile(ProfilePath()), FileSettings) << "the command line's settings are never written back";

    // forgotten (as for the setup dialog): control.ini's again
    ForgetSettingOverrides();
    LoadSettings();
    EXPECT_EQ(SaverSettings.Waves, 5);
    EXPECT_EQ(SaverSettings.Effect, 0);
    EXPECT_EQ(SaverSettings.Shifted, 0);
}

// The values by control.ini's rule: a number beyond a range is brought to
// its nearest end; each effect by its name, in any case; the last word for
// a setting holds.
TEST_F(SaverRun, ACommandLinesValuesFollowTheTable) {
    const struct {
        std::vector<const char*> words;
        INT SaverSettingsRecord::*field;
        INT value;
    } cases[] = {
        {{"--waves", "99"}, &SaverSettingsRecord::Waves, 30},
        {{"--waves=0"}, &SaverSettingsRecord::Waves, 2},
        {{"-rate", "-5"}, &SaverSettingsRecord::Rate, 1},
        {{"--rate", "100"}, &SaverSettingsRecord::Rate, 100},
        {{"--type", "21"}, &SaverSettingsRecord::Type, 21},
        {{"--type", "40000"}, &SaverSettingsRecord::Type, 21},
        {{"--delay", "0"}, &SaverSettingsRecord::Delay, 0},
        {{"--delay", "40000"}, &SaverSettingsRecord::Delay, 1000},
        {{"--tweak", "0"}, &SaverSettingsRecord::Tweak, 1},
        {{"--effect", "ramp"}, &SaverSettingsRecord::Effect, 0},
        {{"--effect=SMOOTH"}, &SaverSettingsRecord::Effect, 2},
        {{"--effect", "coarse"}, &SaverSettingsRecord::Effect, 3},
        {{"--effect", "random"}, &SaverSettingsRecord::Effect, 4},
        {{"--no-shifted"}, &SaverSettingsRecord::Shifted, 0},
        {{"--no-shifted", "--shifted"}, &SaverSettingsRecord::Shifted, 1},
        {{"--waves", "3", "--fps", "--waves", "12"}, &SaverSettingsRecord::Waves, 12},
    };
    WriteFile(ProfilePath(), FileSettings);
    for (const auto& c : cases) {
        ForgetSettingOverrides();
        PlatformOptions options;
        std::string line;
        for (const char* w : c.words) line += std::string(w) + " ";
        ASSERT_EQ(TakeLine(c.words, &options), 1) << line << options.error;
        LoadSettings();
        EXPECT_EQ(SaverSettings.*c.field, c.value) << line;
    }
    ForgetSettingOverrides();
}

// A value that is no number or no effect is refused, and says why.
TEST_F(SaverRun, AMalformedValueIsRefused) {
    const struct {
        std::vector<const char*> words;
        const char* said;
    } cases[] = {
        {{"--waves"}, "--waves needs a number after it"},
        {{"--waves", ""}, "--waves \"\" is not a whole number (Number of Waves: 2 to 30)"},
        {{"--waves", "9x"}, "--waves \"9x\" is not a whole number"},
        {{"--waves", " 9"}, "is not a whole number"},
        {{"--rate", "+5"}, "--rate \"+5\" is not a whole number (Animation Rate: 1 to 100)"},
        {{"--rate", "-"}, "is not a whole number"},
        {{"--delay=1.5"}, "--delay \"1.5\" is not a whole number"},
        {{"--effect", "fades"}, "--effect \"fades\" is not an effect (ramp, fade, smooth, coarse or random)"},
        {{"--effect", "1"}, "is not an effect"},
        {{"--effect"}, "--effect needs ramp, fade, smooth, coarse or random after it"},
        {{"--shifted=1"}, "unrecognised option: --shifted=1"},
    };
    for (const auto& c : cases) {
        PlatformOptions options;
        std::vector<char*> argv = {(char*)"moiray"};
        for (const char* w : c.words) argv.push_back((char*)w);
        argv.push_back(0);
        EXPECT_EQ(PlatformTakeOptions((int)argv.size() - 1, argv.data(), &options, TakeSettingOption), -1)
            << c.words[0];
        EXPECT_NE(std::string(options.error).find(c.said), std::string::npos) << options.error;
    }
    ForgetSettingOverrides();
}

} // namespace
