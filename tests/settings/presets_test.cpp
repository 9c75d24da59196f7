// The saved presets in the setup dialog: the built-in list, the SAVED_ keys
// as they are read and rewritten, saving, deleting and picking a line.
#include <string>
#include <vector>

#include "settings/setup_fixture.h"

namespace {

class Presets : public SetupDialogTest {
protected:
    // control.ini with the saver's section holding these lines.
    void WriteSection(const std::string& lines) { WriteFile(ProfilePath(), "[Screen Saver.Moiray]\n" + lines); }
    // The SAVED_ keys that a list of lines makes, in order.
    static std::vector<std::string> KeysOf(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (size_t i = 0; i < lines.size(); i++) out.push_back("SAVED_" + std::to_string(i) + "=" + lines[i]);
        return out;
    }
    // Runs the dialog once: fn inside, then Cancel (presets are written at
    // once, whatever the end).
    void Session(std::function<void()> fn) {
        At(HeadlessClock() + 10, [fn] {
            fn();
            Command(IDCANCEL);
        });
        EXPECT_EQ(Run(), 0);
    }
};

TEST_F(Presets, WithoutSaved0TheBuiltInsAreShownSortedAndNothingIsWritten) {
    WriteSection("Waves=3\nSAVED_1=Orphan ..... [2,2,2,2,2,0,0]\n");
    const std::string before = Profile();
    Session([] { EXPECT_EQ(Lines(), SortedBuiltIns()); });
    EXPECT_EQ(Profile(), before);
}

// The first save writes the nine built-in lines and the new one, sorted, as
// SAVED_0 to SAVED_9, and deletes SAVED_10 (here left over by hand).
TEST_F(Presets, TheFirstSaveWritesTenKeysAndDeletesTheEleventh) {
    WriteSection("SAVED_10=Stale ..... [9,9,9,9,9,9,9]\nWaves=3\n");
    Session([] {
        SetName("Mine");
        Scroll(IDC_RATE_BAR, SB_LINEDOWN);
        Command(IDC_SAVEPRESET);
        EXPECT_EQ(Text(IDC_PRESETS), "Mine") << "the field keeps its text";
    });
    std::vector<std::string> lines = SortedBuiltIns();
    lines.insert(lines.begin() + 4, "Mine ..... [3,39,21,30,20,1,4]");
    EXPECT_EQ(SavedKeyLines(), KeysOf(lines));
    EXPECT_EQ(Profile().find("SAVED_10"), std::string::npos);
    EXPECT_NE(Profile().find("Waves=3"), std::string::npos) << "no other key is touched";
    Session([lines] { EXPECT_EQ(Lines(), lines) << "read back in the same order"; });
}

// Deleting every line, one at a time, leaves no SAVED_ key, and the next
// opening shows the built-ins again.
TEST_F(Presets, DeletingEverythingBringsTheBuiltInsBack) {
    WriteSection("SAVED_0=A ..... [2,2,2,2,2,0,0]\nSAVED_1=B ..... [3,3,3,3,3,1,1]\nDelay=5\n");
    Session([] {
        EXPECT_EQ(Lines().size(), 2u);
        SetName("a");
        Command(IDC_DELETEPRESET);
        EXPECT_EQ(Lines(), (std::vector<std::string>{"B ..... [3,3,3,3,3,1,1]"}));
        SetName("B ..");
        Command(IDC_DELETEPRESET);
        EXPECT_TRUE(Lines().empty());
    });
    EXPECT_TRUE(SavedKeyLines().empty()) << Profile();
    EXPECT_NE(Profile().find("Delay=5"), std::string::npos);
    Session([] { EXPECT_EQ(Lines(), SortedBuiltIns()); });
}

// A whole session on the built-ins: all nine deleted one by one.
TEST_F(Presets, DeletingTheNineBuiltInsLeavesNoKey) {
    Session([] {
        for (const std::string& line : SortedBuiltIns()) {
            SetName(line.substr(0, 3));
            Command(IDC_DELETEPRESET);
        }
        EXPECT_TRUE(Lines().empty());
    });
    EXPECT_TRUE(SavedKeyLines().empty()) << Profile();
    Session([] { EXPECT_EQ(Lines(), SortedBuiltIns()); });
}

// Reading stops at the first missing or empty key; the list sorts what it
// reads; a value longer than a line is cut to 255 characters.
struct LoadCase {
    const char* name;
    std::string section;
    std::vector<std::string> lines;
};

TEST_F(Presets, LoadingReadsUpToTheFirstGap) {
    const std::string longName(300, 'x');
    const LoadCase cases[] = {
        {"a gap after SAVED_1",
         "SAVED_0=b ..... [1]\nSAVED_1=a ..... [2]\nSAVED_3=c ..... [3]\n",
         {"a ..... [2]", "b ..... [1]"}},
        {"an empty SAVED_1", "SAVED_0=only ..... [1]\nSAVED_1=\nSAVED_2=later ..... [2]\n", {"only ..... [1]"}},
        {"the same line twice", "SAVED_0=Same\nSAVED_1=Same\n", {"Same", "Same"}},
        {"not a preset line", "SAVED_0=anything at all\n", {"anything at all"}},
        {"a value of 300 characters", "SAVED_0=" + longName + "\n", {std::string(255, 'x')}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSection(c.section);
        std::vector<std::string> expected = c.lines;
        Session([expected] { EXPECT_EQ(Lines(), expected); });
    }
}

// "Delete Selection": the first line that begins with the field's text,
// without regard to case, leaves; the keys are rewritten in any case.
struct DeleteCase {
    const char* field;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

TEST_F(Presets, DeleteTakesTheFirstLineThatBeginsWithTheField) {
    const std::string a = "Alpha ..... [2,38,21,30,20,1,4]", b = "Beta ..... [2,38,21,30,20,1,4]";
    const DeleteCase cases[] = {
        {"rip", SortedBuiltIns(), {}}, // filled in below: the built-ins without Ripples
        {"Beta", {a, b, b}, {a, b}},
        {"BETA ..... [2", {a, b}, {a}},
        {"al", {a, b}, {b}},
        {"Gamma", {a, b}, {a, b}},
        {"", {a, b}, {a, b}}, // an empty field would begin every line: a beep, nothing goes
        {"Alpha ..... [2,38,21,30,20,1,4] and more", {a, b}, {a, b}},
    };
    for (DeleteCase c : cases) {
        SCOPED_TRACE(std::string("field \"") + c.field + "\"");
        if (std::string(c.field) == "rip") {
            c.after = SortedBuiltIns();
            c.after.erase(c.after.begin() + 4);
            WriteFile(ProfilePath(), "");
        } else {
            std::string section;
            for (const std::string& k : KeysOf(c.before)) section += k + "\n";
            WriteSection(section);
        }
        std::string field = c.field;
        std::vector<std::string> after = c.after;
        Session([field, after] {
            SetName(field);
            Command(IDC_DELETEPRESET);
            EXPECT_EQ(Lines(), after);
        });
        EXPECT_EQ(SavedKeyLines(), KeysOf(c.after)) << "rewritten even when nothing was found";
    }
}

// Two saves with the same name and controls give two equal lines; one
// deletion takes only one of them.
TEST_F(Presets, DuplicatesAreKeptAndDeletedOneAtATime) {
    WriteSection("SAVED_0=Other ..... [2,2,2,2,2,0,0]\n");
    Session([] {
        SetName("Twice");
        Command(IDC_SAVEPRESET);
        Command(IDC_SAVEPRESET);
        EXPECT_EQ(Lines(), (std::vector<std::string>{"Other ..... [2,2,2,2,2,0,0]", "Twice ..... [2,38,21,30,20,1,4]",
                                                     "Twice ..... [2,38,21,30,20,1,4]"}));
        Command(IDC_DELETEPRESET);
        EXPECT_EQ(Lines(),
                  (std::vector<std::string>{"Other ..... [2,2,2,2,2,0,0]", "Twice ..... [2,38,21,30,20,1,4]"}));
    });
    EXPECT_EQ(SavedKeyLines(), KeysOf({"Other ..... [2,2,2,2,2,0,0]", "Twice ..... [2,38,21,30,20,1,4]"}));
}

// "Save Selection" builds its line from the field and from the controls as
// they stand (not from the settings): the seven numbers in the order
// Waves, Rate, Type, Delay, Tweak, Shifted, Effect.
struct SaveCase {
    const char* name;
    std::string field;
    std::function<void()> change;
    std::string line;
};

TEST_F(Presets, SaveBuildsItsLineFromTheFieldAndTheControls) {
    const std::string name223(223, 'n'), name300(300, 'n');
    const SaveCase cases[] = {
        {"the defaults", "Plain", [] {}, "Plain ..... [2,38,21,30,20,1,4]"},
        {"an empty field", "", [] {}, " ..... [2,38,21,30,20,1,4]"},
        {"every control moved", "All",
         [] {
             Scroll(IDC_WAVES_BAR, SB_BOTTOM);
             Scroll(IDC_RATE_BAR, SB_TOP);
             Scroll(IDC_TYPE_BAR, SB_THUMBPOSITION, 7);
             Scroll(IDC_DELAY_BAR, SB_BOTTOM);
             Scroll(IDC_TWEAK_BAR, SB_THUMBPOSITION, 999);
             Toggle(IDC_SHIFTED);
             CheckEffectButtons(Dialog(), 3);
         },
         "All ..... [30,1,7,1000,999,0,3]"},
        {"no effect checked", "None", [] { CheckEffectButtons(Dialog(), -1); }, "None ..... [2,38,21,30,20,1,4]"},
        {"a bracket in the name", "My [odd] one", [] { CheckEffectButtons(Dialog(), 0); },
         "My [odd] one ..... [2,38,21,30,20,1,0]"},
        {"a name that just fits", name223, [] {}, name223 + " ..... [2,38,21,30,20,1,4]"},
        {"a name too long is cut to fit", name300,
         [] {
             Scroll(IDC_DELAY_BAR, SB_BOTTOM);
             Scroll(IDC_TWEAK_BAR, SB_BOTTOM);
         },
         std::string(255 - 30, 'n') + " ..... [2,38,21,1000,1000,1,4]"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSection("SAVED_0=Zzz ..... [2,2,2,2,2,0,0]\n");
        const SaveCase* p = &c;
        Session([p] {
            p->change();
            SetName(p->field);
            Command(IDC_SAVEPRESET);
            EXPECT_EQ(Lines().size(), 2u);
        });
        std::vector<std::string> keys = SavedKeyLines();
        ASSERT_EQ(keys.size(), 2u);
        std::string written = keys[0].rfind("SAVED_0=Zzz", 0) == 0 ? keys[1] : keys[0];
        EXPECT_EQ(written.substr(written.find('=') + 1), c.line);
        EXPECT_LE(c.line.size(), 255u);
    }
}

// Picking a line sets the bars, the mirrors, "Shifted" and the effect
// buttons from its numbers; protection and the settings stay.
struct PickCase {
    const char* line;
    std::vector<INT> positions;
    std::vector<std::string> mirrors;
    bool shifted;
    std::vector<UINT> effects;
};

TEST_F(Presets, PickingALineSetsTheControls) {
    const PickCase cases[] = {
        {"Ripples ..... [2,42,18,20,20,0,0]", {2, 42, 18, 20, 20}, {"2", "42", "18", "20", "20"}, false, {IDC_RAMP}},
        {"Mine ..... [30,100,0,1000,1000,1,3]",
         {30, 100, 0, 1000, 1000},
         {"30", "100", "0", "1000", "1000"},
         true,
         {IDC_COARSE}},
        // the numbers after the first "[" of the name
        {"My [5,6] ..... [2,42,18,20,20,0,0]", {5, 6, 21, 18, 20}, {"5", "6", "42", "18", "20"}, true, {IDC_RAMP}},
        // beyond the ranges: the bars at their ends, the mirrors as written
        {"Far ..... [40000,-5,99,70000,0,2,9]", {30, 1, 21, 1000, 1}, {"40000", "65531", "99", "65535", "0"}, true, {}},
        // not a preset line: every number it lacks is 0
        {"garbage", {2, 1, 0, 0, 1}, {"0", "0", "0", "0", "0"}, false, {IDC_RAMP}},
        {"Short ..... [7,8]", {7, 8, 0, 0, 1}, {"7", "8", "0", "0", "0"}, false, {IDC_RAMP}},
        {"Blanks ..... [ 3, +4,-0, 5x,6 ,1,2]", {3, 4, 0, 5, 6}, {"3", "4", "0", "5", "6"}, true, {IDC_SMOOTH}},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.line);
        WriteSection(std::string("SAVED_0=") + c.line + "\nPWProtected=1\n");
        const PickCase* p = &c;
        Session([p] {
            Pick(0);
            EXPECT_EQ(Text(IDC_PRESETS), p->line) << "the whole line in the field";
            EXPECT_EQ(Positions(), p->positions);
            EXPECT_EQ(Mirrors(), p->mirrors);
            EXPECT_EQ(Checked(IDC_SHIFTED), p->shifted);
            EXPECT_EQ(CheckedEffects(), p->effects);
            EXPECT_TRUE(Checked(IDC_PWPROTECTED)) << "protection is not part of a preset";
            EXPECT_EQ(SaverSettings.Waves, 2) << "the settings change at OK only";
            EXPECT_EQ(SaverSettings.Type, 21);
        });
    }
}

// A picked line is in the field: saving at once names the new line after
// it, and picking that later applies the numbers of its first bracket.
TEST_F(Presets, SavingAPickedLineNestsItsName) {
    const std::string ripples = "Ripples ..... [2,42,18,20,20,0,0]";
    const std::string nested = ripples + " ..... [2,42,18,20,20,0,0]";
    Session([ripples, nested] {
        Pick(4);
        ASSERT_EQ(Text(IDC_PRESETS), ripples);
        Command(IDC_SAVEPRESET);
        ASSERT_EQ(Line(5), nested);
        Pick(0); // Center Fire: other numbers on the controls
        Scroll(IDC_WAVES_BAR, SB_BOTTOM);
        Pick(5);
        EXPECT_EQ(Positions(), (std::vector<INT>{2, 42, 18, 20, 20}));
        EXPECT_EQ(CheckedEffects(), (std::vector<UINT>{IDC_RAMP}));
    });
}

// A selection change with nothing selected reads no line and changes
// nothing.
TEST_F(Presets, ASelectionChangeWithNothingSelectedDoesNothing) {
    Session([] {
        Scroll(IDC_WAVES_BAR, SB_BOTTOM);
        SetDlgItemText(Dialog(), IDC_WAVES_MIRROR, "keep");
        SendMessage(Box(), CB_SETCURSEL, (WPARAM)-1, 0);
        Command(IDC_PRESETS, CBN_SELCHANGE);
        EXPECT_EQ(Position(IDC_WAVES_BAR), 30);
        EXPECT_EQ(Text(IDC_WAVES_MIRROR), "keep");
        EXPECT_EQ(CheckedEffects(), (std::vector<UINT>{IDC_RANDOM}));
        // other notifications of the box are not a pick
        SendMessage(Box(), CB_SETCURSEL, 4, 0);
        for (WORD n : {CBN_EDITCHANGE, CBN_DROPDOWN, CBN_SETFOCUS, CBN_KILLFOCUS, CBN_DBLCLK}) Command(IDC_PRESETS, n);
        EXPECT_EQ(Position(IDC_WAVES_BAR), 30);
    });
}

// The box itself: a line picked with the keyboard (Down in the closed box)
// reaches the controls; the buttons by the mouse save and delete.
TEST_F(Presets, TheBoxAndItsButtonsByKeyboardAndMouse) {
    DWORD t = 10;
    for (int i = 0; i < 10; i++, t += 10) Press(t, VK_TAB); // to the box
    Press(t, VK_DOWN);                                      // Center Fire, the first line
    At(t + 5, [] {
        EXPECT_EQ(Text(IDC_PRESETS), "Center Fire ..... [2,32,13,26,20,0,4]");
        EXPECT_EQ(Positions(), (std::vector<INT>{2, 32, 13, 26, 20}));
        EXPECT_FALSE(Checked(IDC_SHIFTED));
        SetName("Typed");
    });
    ClickControl(t + 10, IDC_SAVEPRESET);
    At(t + 20, [] { EXPECT_EQ(Lines().size(), 10u); });
    ClickControl(t + 30, IDC_DELETEPRESET); // "Typed" begins only the new line
    At(t + 40, [] {
        EXPECT_EQ(Lines(), SortedBuiltIns());
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(SavedKeyLines(), KeysOf(SortedBuiltIns())) << "the deletion rewrote the nine";
}

} // namespace
