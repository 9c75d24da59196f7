// XScreenSaver's description of Moiray (data/xscreensaver/moiray.xml) held
// against the settings table: every widget writes options that the saver's
// command line takes, each widget's default is the setting's default (so
// that the settings program writes only what a person changed), a slider's
// ends are the setting's range, and a select offers every value once.
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/harness.h"

namespace {

typedef std::map<std::string, std::string> Attributes;

// The attributes of an element's text after its name: name="value" pairs.
Attributes AttributesOf(const std::string& text) {
    Attributes a;
    size_t p = 0;
    while (true) {
        while (p < text.size() && isspace((unsigned char)text[p])) p++;
        size_t equals = text.find('=', p);
        if (equals == std::string::npos || text.compare(p, 1, "/") == 0) break;
        size_t open = text.find('"', equals);
        size_t close = text.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos) break;
        a[text.substr(p, equals - p)] = text.substr(open + 1, close - open - 1);
        p = close + 1;
    }
    return a;
}

// The elements of one tag in text, each as its attributes; the text of
// each element's body (up to its closing tag) in *bodies when asked.
std::vector<Attributes> Elements(const std::string& text, const std::string& tag,
                                 std::vector<std::string>* bodies = 0) {
    std::vector<Attributes> out;
    std::string open = "<" + tag + " ";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        size_t end = text.find('>', at);
        out.push_back(AttributesOf(text.substr(at + open.size(), end - at - open.size())));
        if (bodies) {
            size_t close = text.find("</" + tag + ">", end);
            bodies->push_back(text.substr(end + 1, close - end - 1));
        }
    }
    return out;
}

class XScreenSaverWidgets : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SaverInstance = instance;
        ResourcesInstall();
        xml = ReadWholeFile(MOIRAY_XSCREENSAVER_XML);
        ASSERT_FALSE(xml.empty()) << MOIRAY_XSCREENSAVER_XML;
    }
    void TearDown() override {
        ForgetSettingOverrides();
        PlatformTest::TearDown();
    }

    // The settings a run gets from these words (as the settings program
    // adds them after the command) over an empty control.ini; -1 in the
    // first field when the words are refused.
    std::vector<INT> SettingsOf(const std::string& words) {
        ForgetSettingOverrides();
        std::vector<std::string> split;
        std::istringstream in(words);
        for (std::string w; in >> w;) split.push_back(w);
        std::vector<char*> argv = {(char*)"moiray", (char*)"-root"};
        for (std::string& w : split) argv.push_back(&w[0]);
        argv.push_back(0);
        PlatformOptions options;
        int argc = (int)argv.size() - 1;
        if (PlatformTakeOptions(argc, argv.data(), &options, TakeSettingOption) != argc) return {-1};
        LoadSettings();
        std::vector<INT> values;
        for (const SettingInfo& s : SettingTable) values.push_back(SaverSettings.*s.field);
        return values;
    }

    std::string xml;
};

TEST_F(XScreenSaverWidgets, SlidersAreTheTablesRangesAndDefaults) {
    std::set<std::string> seen;
    for (const Attributes& a : Elements(xml, "number")) {
        const std::string id = a.at("id");
        const SettingInfo* s = FindSetting(id.c_str());
        ASSERT_NE(s, nullptr) << "a slider for no setting: " << id;
        seen.insert(s->key);
        EXPECT_EQ(a.at("type"), "slider") << id;
        EXPECT_EQ(a.at("arg"), "--" + id + " %") << id;
        EXPECT_EQ(std::stoi(a.at("low")), s->low) << id;
        EXPECT_EQ(std::stoi(a.at("high")), s->high) << id;
        EXPECT_EQ(std::stoi(a.at("default")), s->defaultValue) << id;
        EXPECT_EQ(a.count("convert"), 0u) << id << ": the value is written as the slider shows it";
        // the ends and the default reach the setting as they are
        for (const char* end : {"low", "high", "default"}) {
            std::string arg = a.at("arg");
            arg.replace(arg.find('%'), 1, a.at(end));
            std::vector<INT> got = SettingsOf(arg);
            ASSERT_NE(got[0], -1) << arg;
            EXPECT_EQ(got[s - SettingTable], std::stoi(a.at(end))) << arg;
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Waves", "Rate", "Delay", "Tweak"}));
}

TEST_F(XScreenSaverWidgets, SelectsOfferEveryValueWithTheDefaultUnwritten) {
    const std::vector<INT> defaults = SettingsOf("");
    std::vector<std::string> bodies;
    std::vector<Attributes> selects = Elements(xml, "select", &bodies);
    std::set<std::string> seen;
    for (size_t i = 0; i < selects.size(); i++) {
        const std::string id = selects[i].at("id");
        const SettingInfo* s = FindSetting(id.c_str());
        ASSERT_NE(s, nullptr) << "a select for no setting: " << id;
        seen.insert(s->key);
        INT row = (INT)(s - SettingTable);
        std::set<INT> values;
        int unwritten = 0;
        for (const Attributes& option : Elements(bodies[i], "option")) {
            EXPECT_FALSE(option.at("_label").empty());
            if (!option.count("arg-set")) {
                // the default: nothing on the command line, the table's default
                unwritten++;
                values.insert(s->defaultValue);
                continue;
            }
            std::vector<INT> got = SettingsOf(option.at("arg-set"));
            ASSERT_NE(got[0], -1) << option.at("arg-set");
            EXPECT_TRUE(values.insert(got[row]).second) << option.at("arg-set") << ": a value offered twice";
            for (INT k = 0; k < SettingCount; k++) {
                if (k == row) continue;
                EXPECT_EQ(got[k], defaults[k]) << option.at("arg-set") << " changed " << SettingTable[k].key;
            }
        }
        EXPECT_EQ(unwritten, 1) << id << ": one option, the default, writes nothing";
        EXPECT_EQ((INT)values.size(), s->high - s->low + 1) << id;
        EXPECT_EQ(*values.begin(), s->low) << id;
        EXPECT_EQ(*values.rbegin(), s->high) << id;
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Type", "Effect"}));
    EXPECT_NE(xml.find("_label=\"Random kind\""), std::string::npos);
}

TEST_F(XScreenSaverWidgets, ShiftedIsCheckedByDefaultAndUncheckingWritesNoShifted) {
    std::map<std::string, Attributes> booleans;
    for (const Attributes& a : Elements(xml, "boolean")) booleans[a.at("id")] = a;
    ASSERT_EQ(booleans.size(), 2u);
    const Attributes& a = booleans.at("shifted");
    EXPECT_EQ(a.count("arg-set"), 0u) << "checked is the default: nothing to write";
    EXPECT_EQ(SettingTable[SettingShifted].defaultValue, 1);
    EXPECT_EQ(SettingsOf("")[SettingShifted], 1);
    std::vector<INT> got = SettingsOf(a.at("arg-unset"));
    ASSERT_NE(got[0], -1) << a.at("arg-unset");
    EXPECT_EQ(got[SettingShifted], 0);
    // the frame rate, as every hack offers it: an option of the platform's,
    // which leaves the settings as they are
    const Attributes& fps = booleans.at("showfps");
    EXPECT_EQ(fps.at("arg-set"), "--fps");
    EXPECT_EQ(fps.count("arg-unset"), 0u);
    EXPECT_EQ(SettingsOf(fps.at("arg-set")), SettingsOf(""));
}

} // namespace
