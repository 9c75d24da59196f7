// moiray-render's command line, parsed in this process: abbreviated option
// names, the messages for words getopt_long refuses, and --set and its usage
// lines read from the settings table. Every case parses afresh, so the
// parser must start over on each call.

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tools/render/render_tool.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

// The rows of the table that --set takes: those a preset line keeps.
bool IsSetRow(const SettingInfo& s) { return s.presetSlot != -1; }

class ToolOptionsParse : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/moiray-options-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(templ));
        dir = templ;
    }
    void TearDown() override { nftw(dir.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS); }

    // ToolParseOptions on "moiray-render" + args; its result, with what it
    // wrote to standard error in err.
    int Parse(const std::vector<std::string>& args) {
        std::vector<std::string> words = {"moiray-render"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(0);
        testing::internal::CaptureStderr();
        int result = ToolParseOptions((int)words.size(), argv.data());
        err = testing::internal::GetCapturedStderr();
        return result;
    }

    std::string File(const char* name) const { return dir + "/" + name; }

    std::string dir, err;
};

std::string Line(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    return line;
}

// A unique beginning of an option's name stands for the option, in both
// the "--name value" and the "--name=value" form; a full name wins over
// longer names it begins (--set, beside --seed and --seconds).
TEST_F(ToolOptionsParse, AbbreviationsResolveToTheirOption) {
    std::string png = File("a.png");
    struct Case {
        std::vector<std::string> args;
        int (*field)();
        int expected;
    } cases[] = {
        {{"--si", "64x48", "--png", png}, [] { return ToolOptions.width; }, 64},
        {{"--si=64x48", "--png", png}, [] { return ToolOptions.height; }, 48},
        {{"--de", "4", "--png", png}, [] { return ToolOptions.depth; }, 4},
        {{"--see", "7", "--png", png}, [] { return (int)ToolOptions.seed; }, 7},
        {{"--seed=9", "--png", png}, [] { return (int)ToolOptions.seed; }, 9},
        {{"--no", "--png", png}, [] { return ToolOptions.noFpu; }, 1},
        {{"--set", "Waves=5", "--png", png}, [] { return ToolOptions.setValue[SettingWaves]; }, 5},
        {{"--set=Rate=7", "--png", png}, [] { return ToolOptions.setValue[SettingRate]; }, 7},
        {{"--pr", dir, "--png", png}, [] { return (int)ToolOptions.profileDir.size(); }, (int)dir.size()},
        {{"--a", "40", "--png", png},
         [] { return ToolOptions.atTimes.empty() ? -1 : (int)ToolOptions.atTimes[0]; },
         40},
        {{"--u=3", "--png", png}, [] { return (int)ToolOptions.untilImage; }, 3},
        {{"--pn", png}, [] { return (int)ToolOptions.png.size(); }, (int)png.size()},
        {{"--i", png}, [] { return (int)ToolOptions.indices.size(); }, (int)png.size()},
        {{"--pa", png}, [] { return (int)ToolOptions.palette.size(); }, (int)png.size()},
        {{"--g", png, "--sec", "2", "--fp", "5"}, [] { return (int)ToolOptions.gif.size(); }, (int)png.size()},
        {{"--g", png, "--sec", "2", "--fp", "5"}, [] { return ToolOptions.seconds * 100 + ToolOptions.fps; }, 205},
        {{"--h"}, [] { return ToolOptions.help; }, 1},
        {{"--help"}, [] { return ToolOptions.help; }, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Parse(c.args), ToolOk) << Line(c.args) << "-> " << err;
        EXPECT_EQ(c.field(), c.expected) << Line(c.args);
        EXPECT_EQ(err, "") << Line(c.args);
    }
}

// Words getopt_long refuses get the tool's one message each, never
// getopt's own as well.
TEST_F(ToolOptionsParse, RefusedWordsGetOneMessageOfOurs) {
    std::string png = File("r.png");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--s", "64x48", "--png", png},
         "ambiguous option \"--s\": it could be --size, --seed, --set or --seconds"
         " (try --help)"},
        {{"--png", png, "--se=3"}, "ambiguous option \"--se\": it could be --seed, --set or --seconds (try --help)"},
        {{"--p", png}, "ambiguous option \"--p\": it could be --profile-dir, --png or --palette (try --help)"},
        {{"--g", png, "--seconds", "1", "--f", "5"},
         "ambiguous option \"--f\": it could be --fps or --force (try --help)"},
        {{"--frobnicate", "--png", png}, "unknown option \"--frobnicate\" (try --help)"},
        {{"--frobnicate=3", "--png", png}, "unknown option \"--frobnicate\" (try --help)"},
        {{"--sizes=64x48", "--png", png}, "unknown option \"--sizes\" (try --help)"},
        {{"--png", png, "-x"}, "unexpected argument \"-x\" (try --help)"},
        {{"--png", png, "stray"}, "unexpected argument \"stray\" (try --help)"},
        {{"stray", "--seed", "x", "--png", png}, "unexpected argument \"stray\" (try --help)"},
        {{"--png", png, "--", "stray"}, "unexpected argument \"stray\" (try --help)"},
        {{"--no-fpu=x", "--png", png}, "--no-fpu takes no value"},
        {{"--no=x", "--png", png}, "--no-fpu takes no value"},
        {{"--png", png, "--size"}, "--size needs a value"},
        {{"--png", png, "--si"}, "--size needs a value"},
        {{"--png="}, "--png: empty file name"},
        {{"--pa="}, "--palette: empty file name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.args), ToolUsage) << Line(c.args);
        EXPECT_EQ(err, std::string("moiray-render: ") + c.message + "\n") << Line(c.args);
    }
}

// Outputs must have distinct names, however they are spelt, among all the
// snapshots of many --at times and the GIF; the first name met again is
// the one the message gives.
TEST_F(ToolOptionsParse, OutputNamesAreDistinctAmongManySnapshots) {
    std::string times;
    for (int t = 1; t <= 4000; t++) times += (t > 1 ? "," : "") + std::to_string(t);
    std::string base = dir.substr(dir.rfind('/') + 1);
    struct Case {
        std::vector<std::string> args;
        const char* again; // the name refused, "" when the names are distinct
    } cases[] = {
        {{"--png", File("s%d.png"), "--indices", File("s%d.idx"), "--gif", File("s.gif")}, ""},
        {{"--png", File("s%d.png"), "--indices", dir + "/./s%d.png"}, "/./s1.png"},
        {{"--png", File("s%d.png"), "--palette", dir + "/../" + base + "/s%d.png"}, "/s1.png"},
        {{"--png", File("s%d.png"), "--indices", File("s%d.idx"), "--gif", File("s4000.idx")}, "/s4000.idx"},
        {{"--indices", File("s%d.idx"), "--gif", dir + "//s17.idx"}, "//s17.idx"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--at", times};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (std::find(args.begin(), args.end(), "--gif") != args.end())
            args.insert(args.end(), {"--seconds", "1", "--fps", "1"});
        if (!*c.again) {
            EXPECT_EQ(Parse(args), ToolOk) << Line(c.args) << "-> " << err;
            EXPECT_EQ(ToolOptions.atTimes.size(), 4000u);
            continue;
        }
        EXPECT_EQ(Parse(args), ToolUsage) << Line(c.args);
        EXPECT_NE(err.find(c.again), std::string::npos) << err;
        EXPECT_NE(err.find("\" is given for two outputs\n"), std::string::npos) << err;
    }
}

// A GIF that could be larger than 2 GiB, as the options' check reckons its
// size, is refused with the figure unless --force is given; one frame
// fewer at the border is taken.
TEST_F(ToolOptionsParse, GifsAbove2GiBNeedForce) {
    int border = 1;
    while (ToolGifSizeBound(1920, 1080, (border + 1) * 10) <= ToolGifLimit) border++;
    std::string gif = File("g.gif");
    struct Case {
        std::vector<std::string> args;
        int result;
        const char* message; // "" for none
    } cases[] = {
        {{"--seconds", "3600", "--fps", "50"},
         ToolUsage,
         "moiray-render: --gif: 180000 frames of 640x480 could take up to 77.7 GiB (at 12 bits a pixel), above "
         "the 2 GiB limit; give --force to write it all the same\n"},
        {{"--seconds", "3600", "--fps", "50", "--force"}, ToolOk, ""},
        {{"--force", "--seconds", "60", "--fps", "10"}, ToolOk, ""},
        {{"--size", "1920x1080", "--seconds", std::to_string(border), "--fps", "10"}, ToolOk, ""},
        {{"--size", "1920x1080", "--seconds", std::to_string(border + 1), "--fps", "10"}, ToolUsage, "GiB"},
        {{"--size", "1920x1080", "--seconds", std::to_string(border + 1), "--fps", "10", "--fo"}, ToolOk, ""},
        {{"--seconds", "60", "--fps", "10", "--force=1"}, ToolUsage, "moiray-render: --force takes no value\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--gif", gif};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Parse(args), c.result) << Line(args) << "-> " << err;
        if (c.result == ToolOk) {
            EXPECT_EQ(err, "") << Line(args);
        } else if (c.message[0] == 'm') {
            EXPECT_EQ(err, c.message) << Line(args);
        } else {
            EXPECT_NE(err.find(c.message), std::string::npos) << Line(args) << "-> " << err;
        }
    }
    // At 640x480 the reckoning lies between one byte a pixel and 12 bits
    // with a frame's headers.
    unsigned long long bound = ToolGifSizeBound(640, 480, 180000);
    EXPECT_GT(bound, 180000ull * 640 * 480 * 3 / 2);
    EXPECT_LT(bound, 180000ull * (640 * 480 * 3 / 2 + 640 * 480 / 100 + 1000));
}

// Each --set setting of the table, its key in any case, lands in its own
// row of the record with the table's range; PWProtected is no --set
// setting, and the message says which are.
TEST_F(ToolOptionsParse, SetTakesTheTableSettingsByTheirRows) {
    std::string png = File("s.png");
    std::string names;
    int count = 0, total = 0;
    for (const SettingInfo& s : SettingTable) total += IsSetRow(s);
    for (int i = 0; i < SettingCount; i++) {
        const SettingInfo& s = SettingTable[i];
        if (!IsSetRow(s)) continue;
        names += count == 0 ? "" : count + 1 == total ? " and " : ", ";
        names += s.key;
        count++;
        std::string lower(s.key);
        for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
        ASSERT_EQ(Parse({"--set", lower + "=" + std::to_string(s.high), "--png", png}), ToolOk) << s.key << err;
        for (int j = 0; j < SettingCount; j++)
            EXPECT_EQ(ToolOptions.setGiven[j], j == i) << s.key << " given as row " << j;
        EXPECT_EQ(ToolOptions.setValue[i], s.high) << s.key;
        for (int outside : {s.low - 1, s.high + 1}) {
            if (outside < 0) continue;
            std::string value = std::to_string(outside);
            EXPECT_EQ(Parse({"--set", lower + "=" + value, "--png", png}), ToolUsage) << s.key << "=" << value;
            EXPECT_EQ(err, "moiray-render: --set: " + std::string(s.key) + " must be a whole number from " +
                               std::to_string(s.low) + " to " + std::to_string(s.high) + ", not \"" + value + "\"\n");
        }
    }
    for (const char* key : {"PWProtected", "pwprotected", "Speed"}) {
        EXPECT_EQ(Parse({"--set", std::string(key) + "=1", "--png", png}), ToolUsage) << key;
        EXPECT_EQ(err, "moiray-render: --set: unknown setting \"" + std::string(key) + "\" (the settings are " + names +
                           ")\n");
    }
}

// The usage's --set lines name every --set setting of the table with its
// range, in the table's order, wrapped under the descriptions' column and
// within the usage's width.
TEST_F(ToolOptionsParse, UsageListsTheSetSettingsOfTheTable) {
    testing::internal::CaptureStdout();
    ToolPrintUsage();
    std::string usage = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        if (end == std::string::npos) end = usage.size();
        lines.push_back(usage.substr(start, end - start));
    }
    for (const std::string& l : lines) EXPECT_LE(l.size(), 79u) << l;
    const std::string lead = "  --set Key=Value   ", indent(20, ' ');
    size_t first = 0;
    while (first < lines.size() && lines[first].rfind(lead, 0) != 0) first++;
    ASSERT_LT(first, lines.size()) << usage;
    std::string listed = lines[first].substr(lead.size());
    for (size_t i = first + 1; i < lines.size() && lines[i].rfind(indent, 0) == 0; i++) {
        std::string rest = lines[i].substr(indent.size());
        // A line is broken only where the next setting would not fit.
        size_t item = rest.find(',');
        item = item == std::string::npos ? rest.size() : item + 1;
        EXPECT_GT(lines[i - 1].size() + 1 + item, 79u) << lines[i - 1];
        listed += " " + rest;
    }
    std::string expected;
    for (const SettingInfo& s : SettingTable) {
        if (!IsSetRow(s)) continue;
        if (!expected.empty()) expected += ", ";
        expected += std::string(s.key) + " " + std::to_string(s.low) + "-" + std::to_string(s.high);
    }
    EXPECT_EQ(listed, expected);
}

// The usage's first lines (up to the blank line) give every option that the
// list below them describes, --help and --version aside.
TEST_F(ToolOptionsParse, TheUsageLinesNameEveryOptionOfTheList) {
    testing::internal::CaptureStdout();
    ToolPrintUsage();
    std::string usage = testing::internal::GetCapturedStdout();
    size_t blank = usage.find("\n\n");
    ASSERT_NE(blank, std::string::npos) << usage;
    std::string synopsis = usage.substr(0, blank), list = usage.substr(blank);
    int described = 0;
    for (size_t at = list.find("\n  --"); at != std::string::npos; at = list.find("\n  --", at + 1)) {
        size_t end = list.find_first_of(" \n", at + 3);
        std::string option = list.substr(at + 3, end - at - 3);
        described++;
        if (option == "--help" || option == "--version") continue;
        bool named = false;
        for (size_t p = synopsis.find(option); p != std::string::npos && !named; p = synopsis.find(option, p + 1)) {
            char next = p + option.size() < synopsis.size() ? synopsis[p + option.size()] : ' ';
            named = next == ' ' || next == ']' || next == '\n';
        }
        EXPECT_TRUE(named) << option << " is not in\n" << synopsis;
    }
    EXPECT_GT(described, 0) << usage;
    EXPECT_NE(list.find("\n  --force "), std::string::npos) << usage;
}

} // namespace
