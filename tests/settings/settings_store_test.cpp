// The settings store: defaults, values read from control.ini and brought
// into range, the ten texts and their capacities, and writing one setting.
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/setting_values.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "support/harness.h"

namespace {

class SettingsStore : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SaverInstance = instance;
        ResourcesInstall();
    }
};

// The eight settings in the table's order: Waves, Rate, Type, Delay, Tweak,
// Effect, PWProtected, Shifted.
struct Expected {
    INT values[SettingCount];
};

// The documented defaults, those of the built-in preset "Default".
const Expected Defaults = {{2, 38, 21, 30, 20, 4, 0, 1}};

void ExpectSettings(const Expected& e) {
    for (int i = 0; i < SettingCount; i++)
        EXPECT_EQ(SaverSettings.*SettingTable[i].field, e.values[i]) << SettingTable[i].key;
}

TEST_F(SettingsStore, NoFileGivesTheDefaultsAndCreatesNothing) {
    LoadSettings();
    ExpectSettings(Defaults);
    EXPECT_EQ(ReadFile(ProfilePath()), "");
    EXPECT_NE(access(ProfilePath().c_str(), F_OK), 0);
}

TEST_F(SettingsStore, OtherSectionsOnlyGiveTheDefaults) {
    WriteFile(ProfilePath(), "[ScreenSaver]\nPassword=ABC\n[Screen Saver.Other]\nWaves=9\nRate=90\n");
    LoadSettings();
    ExpectSettings(Defaults);
}

TEST_F(SettingsStore, LoadLeavesTheScreenSizeAlone) {
    SaverSettings.ScreenWidth = 321;
    SaverSettings.ScreenHeight = 123;
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nWaves=5\n");
    LoadSettings();
    EXPECT_EQ(SaverSettings.ScreenWidth, 321);
    EXPECT_EQ(SaverSettings.ScreenHeight, 123);
    EXPECT_EQ(SaverSettings.Waves, 5);
}

TEST_F(SettingsStore, AllEightKeysAreRead) {
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nWaves=30\nRate=100\nType=0\nDelay=1000\nTweak=1\n"
                             "Effect=0\nPWProtected=1\nShifted=0\n");
    LoadSettings();
    ExpectSettings({{30, 100, 0, 1000, 1, 0, 1, 0}});
}

// One key in the saver's section; every other field keeps its default.
struct KeyCase {
    const char* key;
    const char* text;
    INT expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key << "=" << c.text; }

class SettingsKey : public SettingsStore, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SettingsKey, ReadsAndBringsIntoRange) {
    const KeyCase& c = GetParam();
    WriteFile(ProfilePath(), std::string("[Screen Saver.Moiray]\n") + c.key + "=" + c.text + "\n");
    LoadSettings();
    Expected expected = Defaults;
    const SettingInfo* setting = FindSetting(c.key);
    ASSERT_NE(setting, nullptr) << "no setting " << c.key;
    expected.values[setting - SettingTable] = c.expected;
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    ExpectSettings(expected);
}

// Values read back as the range rule says: a number beyond an end of its
// range goes to that end, however large ("Delay=40000" is the longest
// duration, not a negative one), negative text to the lower end; the
// protection flag is on for any number but 0.
// (The bounds of every range, and one past each, are cases of their own
// below, made from the settings table.)
const KeyCase KeyCases[] = {
    {"Waves", "7", 7},
    {"Rate", "7", 7},
    {"Type", "7", 7},
    {"Delay", "7", 7},
    {"Tweak", "7", 7},
    {"Effect", "3", 3},
    {"PWProtected", "1", 1},
    {"Shifted", "0", 0},
    // far out and negative
    {"Waves", "0", 2},
    {"Waves", "500", 30},
    {"Rate", "-5", 1},
    {"Type", "-1", 0},
    {"Delay", "-1", 0},
    {"Tweak", "65535", 1000},
    {"Delay", "32767", 1000},
    {"Delay", "40000", 1000},
    {"Waves", "40000", 30},
    {"Rate", "40000", 100},
    {"Type", "40000", 21},
    {"Tweak", "40000", 1000},
    {"Effect", "40000", 4},
    {"Shifted", "40000", 1},
    {"Rate", "32768", 100},
    {"Type", "99999999999999999999", 21},
    {"Effect", "-3", 0},
    {"PWProtected", "-1", 1},
    {"PWProtected", "40000", 1},
    {"PWProtected", "65536", 1},
    {"PWProtected", "0", 0},
    {"PWProtected", "abc", 0},
    // the flag's words, in any case, and hex numbers
    {"PWProtected", "true", 1},
    {"PWProtected", "TRUE", 1},
    {"PWProtected", "yes", 1},
    {"PWProtected", "Yes", 1},
    {"PWProtected", "on", 1},
    {"PWProtected", "oN", 1},
    {"PWProtected", " on ", 1},
    {"PWProtected", "0x1", 1},
    {"PWProtected", "0X1", 1},
    {"PWProtected", "0xff", 1},
    {"PWProtected", "0x10000", 1},
    {"PWProtected", "-0x1", 1},
    {"PWProtected", "0x0", 0},
    {"PWProtected", "0x000", 0},
    {"PWProtected", "1abc", 1},
    {"PWProtected", "0abc", 0},
    {"PWProtected", "0xg", 0},        // "0" and text after it
    {"PWProtected", "yes please", 0}, // other text: the default
    // the words are the flag's alone: a setting with a range reads them as text
    {"Shifted", "no", 1},
    {"Waves", "0x10", 2},
    {"Shifted", "65535", 1},
    // text that is not a plain number, read as the profile read documents:
    // leading digits count and text without digits gives the default; the
    // number is taken whole, not modulo 65536
    {"Rate", "12abc", 12},
    {"Rate", "abc", 38},
    {"Waves", "", 2},
    {"Type", " 5", 5},
    {"Rate", "+5", 38},
    {"Delay", "70000", 1000},
    {"Waves", "70000", 30},
    {"Delay", "65536", 1000},
    {"Tweak", "65537", 1000},
};

INSTANTIATE_TEST_SUITE_P(Keys, SettingsKey, ::testing::ValuesIn(KeyCases));

// The flag's rule on its own, over either default: the words for on and
// off, any number but 0 (hex too) and 0 itself decide; any other text, and a
// missing key, give the default.
TEST_F(SettingsStore, FlagWordsAndNumbersOverEitherDefault) {
    const struct {
        const char* text; // 0: no key
        int value;        // -1: the default
    } cases[] = {
        {"1", 1},       {"-1", 1},   {"40000", 1}, {"0x1", 1}, {"0XFF", 1},   {"0", 0},     {"0x0", 0},   {"true", 1},
        {"True", 1},    {"yes", 1},  {"YES", 1},   {"on", 1},  {"On", 1},     {"\ton ", 1}, {"false", 0}, {"False", 0},
        {"no", 0},      {"NO", 0},   {"off", 0},   {"Off", 0}, {" off", 0},   {"abc", -1},  {"", -1},     {"+1", -1},
        {"yes no", -1}, {"onn", -1}, {"ja", -1},   {"0x", 0},  {nullptr, -1},
    };
    for (const auto& c : cases) {
        WriteFile(ProfilePath(), c.text ? std::string("[S]\nFlag=") + c.text + "\n" : std::string("[S]\n"));
        for (INT defaultValue : {0, 1}) {
            INT expected = c.value < 0 ? defaultValue : c.value;
            EXPECT_EQ(ReadFlagValue("S", "Flag", defaultValue, "control.ini"), expected)
                << "Flag=" << (c.text ? c.text : "(none)") << " over a default of " << defaultValue;
        }
    }
}

// Each bound of each range stays, and one past a bound goes to the bound.
std::vector<KeyCase> BoundCases() {
    static std::vector<std::string> texts; // the cases point into these
    texts.reserve(4 * SettingCount);
    std::vector<KeyCase> cases;
    for (const SettingInfo& s : SettingTable) {
        const char* key = s.key[0] ? s.key : "PWProtected"; // string 1000, not loaded yet
        const int values[][2] = {{s.low, s.low}, {s.high, s.high}, {s.low - 1, s.low}, {s.high + 1, s.high}};
        for (const auto& v : values) {
            if (v[0] < 0) continue; // negative text is a case of its own
            texts.push_back(std::to_string(v[0]));
            cases.push_back({key, texts.back().c_str(), (INT)v[1]});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Bounds, SettingsKey, ::testing::ValuesIn(BoundCases()));

// A row for every field but the screen size, each key found again by name.
TEST(SettingTableRows, NameEveryFieldOnceAndAreFoundByTheirKeys) {
    strcpy(SaverStrings.pwProtectedKey, "PWProtected");
    INT SaverSettingsRecord::*const fields[] = {&SaverSettingsRecord::Waves,   &SaverSettingsRecord::Rate,
                                                &SaverSettingsRecord::Type,    &SaverSettingsRecord::Delay,
                                                &SaverSettingsRecord::Tweak,   &SaverSettingsRecord::Effect,
                                                &SaverSettingsRecord::Shifted, &SaverSettingsRecord::PWProtected};
    for (auto field : fields) {
        int rows = 0;
        for (const SettingInfo& s : SettingTable) rows += s.field == field;
        EXPECT_EQ(rows, 1);
    }
    for (const SettingInfo& s : SettingTable) {
        EXPECT_EQ(FindSetting(s.key), &s) << s.key;
        EXPECT_LE(s.low, s.defaultValue) << s.key;
        EXPECT_LE(s.defaultValue, s.high) << s.key;
    }
    EXPECT_EQ(FindSetting("waves"), &SettingTable[SettingWaves]);
    EXPECT_EQ(FindSetting("Password"), nullptr);
}

TEST_F(SettingsStore, TheTenTextsAreLoaded) {
    LoadSettings();
    EXPECT_STREQ(SaverStrings.pwProtectedKey, "PWProtected");
    EXPECT_STREQ(SaverStrings.fileName, "control.ini");
    EXPECT_STREQ(SaverStrings.passwordSection, "ScreenSaver");
    EXPECT_STREQ(SaverStrings.passwordKey, "Password");
    EXPECT_STREQ(SaverStrings.mismatchMessage,
                 "The values for New Password and Retype New Password do not match.\n\nTry again.");
    EXPECT_STREQ(SaverStrings.changeCaption, "Change Password");
    EXPECT_STREQ(SaverStrings.wrongOldMessage,
                 "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again.");
    EXPECT_STREQ(SaverStrings.sectionName, "Screen Saver.Moiray");
    EXPECT_STREQ(SaverStrings.noHelpMessage,
                 "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, "
                 "and then try again.");
    EXPECT_STREQ(SaverStrings.helpFile, "control.hlp");
}

// A string table whose texts are all longer than their fields: each field
// holds the text cut to one character less than its capacity.
TEST_F(SettingsStore, LongTextsAreCutToTheirCapacity) {
    static std::string texts[10];
    static StringResource table[10];
    for (int i = 0; i < 10; i++) {
        texts[i] = std::string(300, (char)('a' + i));
        table[i] = {(UINT)(1000 + i), texts[i].c_str()};
    }
    PlatformSetStringTable(table, 10);
    LoadSettings();
    struct {
        const char* field;
        size_t capacity;
        char letter;
    } fields[] = {
        {SaverStrings.pwProtectedKey, 22, 'a'},   {SaverStrings.fileName, 13, 'b'},
        {SaverStrings.passwordSection, 22, 'c'},  {SaverStrings.passwordKey, 16, 'd'},
        {SaverStrings.mismatchMessage, 255, 'e'}, {SaverStrings.changeCaption, 30, 'f'},
        {SaverStrings.wrongOldMessage, 255, 'g'}, {SaverStrings.sectionName, 40, 'h'},
        {SaverStrings.noHelpMessage, 255, 'i'},   {SaverStrings.helpFile, 13, 'j'},
    };
    for (const auto& f : fields)
        EXPECT_EQ(std::string(f.field), std::string(f.capacity - 1, f.letter)) << "string of '" << f.letter << "'";
}

// The section and file the settings are read from are those of the string
// table, not fixed names.
TEST_F(SettingsStore, SettingsComeFromTheNamedSectionAndFile) {
    static const StringResource table[] = {
        {1000, "Locked"}, {1001, "other.ini"}, {1002, "ScreenSaver"}, {1003, "Password"}, {1004, "m"},
        {1005, "c"},      {1006, "w"},         {1007, "Elsewhere"},   {1008, "n"},        {1009, "h"},
    };
    PlatformSetStringTable(table, 10);
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nWaves=9\nPWProtected=1\n");
    WriteFile(ProfilePath("other.ini"), "[Elsewhere]\nWaves=11\nLocked=1\nPWProtected=0\n");
    LoadSettings();
    EXPECT_EQ(SaverSettings.Waves, 11);
    EXPECT_EQ(SaverSettings.PWProtected, 1);
}

struct SaveCase {
    WORD value;
    const char* text;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.value; }

class SaveSettingValue : public SettingsStore, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveSettingValue, WritesUnsignedDecimalText) {
    const SaveCase& c = GetParam();
    SaveSetting("control.ini", "Screen Saver.Moiray", "Delay", c.value);
    char buffer[32] = "untouched";
    GetPrivateProfileString("Screen Saver.Moiray", "Delay", "missing", buffer, sizeof buffer, "control.ini");
    EXPECT_STREQ(buffer, c.text);
    EXPECT_NE(ReadFile(ProfilePath()).find(std::string("Delay=") + c.text), std::string::npos)
        << ReadFile(ProfilePath());
}

INSTANTIATE_TEST_SUITE_P(Values, SaveSettingValue,
                         ::testing::Values(SaveCase{0, "0"}, SaveCase{1, "1"}, SaveCase{1000, "1000"},
                                           SaveCase{32768, "32768"}, SaveCase{65535, "65535"}));

TEST_F(SettingsStore, SaveReplacesTheValueAndKeepsTheRest) {
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nWaves=9\nDelay=12\nSAVED_0=x\n[ScreenSaver]\nPassword=QQ\n");
    SaveSetting("control.ini", "Screen Saver.Moiray", "Delay", 1000);
    SaveSetting("control.ini", "Screen Saver.Moiray", "Rate", 0);
    LoadSettings();
    EXPECT_EQ(SaverSettings.Waves, 9);
    EXPECT_EQ(SaverSettings.Delay, 1000);
    EXPECT_EQ(SaverSettings.Rate, 1); // 0 is written as it stands and read back into range
    char buffer[32];
    GetPrivateProfileString("Screen Saver.Moiray", "Rate", "missing", buffer, sizeof buffer, "control.ini");
    EXPECT_STREQ(buffer, "0");
    GetPrivateProfileString("Screen Saver.Moiray", "SAVED_0", "", buffer, sizeof buffer, "control.ini");
    EXPECT_STREQ(buffer, "x");
    GetPrivateProfileString("ScreenSaver", "Password", "", buffer, sizeof buffer, "control.ini");
    EXPECT_STREQ(buffer, "QQ");
}

TEST_F(SettingsStore, SaveCreatesTheFileAndTheSection) {
    SaveSetting("control.ini", "Screen Saver.Moiray", "Waves", 7);
    LoadSettings();
    EXPECT_EQ(SaverSettings.Waves, 7);
    EXPECT_EQ(SaverSettings.Rate, 38);
}

} // namespace

namespace {

// The setup dialog loads the settings as it opens.
TEST_F(SettingsStore, SetupDialogLoadsTheSettingsWhenItOpens) {
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nWaves=7\nEffect=1\n");
    SaverStrings = {};
    EXPECT_EQ(SCREENSAVERCONFIGUREDIALOG(0, WM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(SaverSettings.Waves, 7);
    EXPECT_EQ(SaverSettings.Effect, 1);
    EXPECT_EQ(SaverSettings.Rate, 38);
    EXPECT_STREQ(SaverStrings.fileName, "control.ini");
    // commands other than OK and Cancel are not the procedure's
    EXPECT_EQ(SCREENSAVERCONFIGUREDIALOG(0, WM_COMMAND, 1019, 0), 0);
    EXPECT_EQ(SCREENSAVERCONFIGUREDIALOG(0, WM_TIMER, 0, 0), 0);
}

} // namespace
