// The saved presets as control.ini holds them, whatever the box shows:
// another dialog's presets written meanwhile, more presets than the box's
// 64 KB hold, hand-made lines longer than a line of the box, and a deletion
// with an empty field.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/setup_fixture.h"

namespace {

class PresetFile : public SetupDialogTest {
protected:
    void WriteSection(const std::vector<std::string>& presets, const std::string& more = "") {
        std::string text = "[Screen Saver.Moiray]\n" + more;
        for (size_t i = 0; i < presets.size(); i++) text += "SAVED_" + std::to_string(i) + "=" + presets[i] + "\n";
        WriteFile(ProfilePath(), text);
    }
    // The presets control.ini holds: SAVED_0, SAVED_1, ... up to the first
    // missing one, read whole.
    std::vector<std::string> Kept() const {
        std::vector<std::string> out;
        std::vector<std::string> lines = ProfileLines();
        for (size_t i = 0;; i++) {
            std::string key = "SAVED_" + std::to_string(i) + "=";
            size_t found = 0;
            for (const std::string& l : lines)
                if (l.rfind(key, 0) == 0) {
                    out.push_back(l.substr(key.size()));
                    found++;
                }
            if (found == 0) return out;
            EXPECT_EQ(found, 1u) << key << " is in the file more than once";
        }
    }
    // A message box over the setup dialog (the active window, not the
    // dialog); 0 when none.
    static HWND MessageBoxShown() {
        HWND active = GetActiveWindow();
        return active && active != Dialog() && GetDlgItem(active, IDOK) && !GetDlgItem(active, IDC_PRESETS) ? active
                                                                                                            : 0;
    }
    static std::string MessageText(HWND box) {
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char text[1024] = {};
            GetWindowText(c, text, sizeof text);
            if ((SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) && strlen(text) > 20) return text;
        }
        return "";
    }
};

// The box's order: lstrcmpi, equal lines in the order they came.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) < 0; });
    return lines;
}

// What another setup dialog leaves in control.ini while this one is open:
// it read the list, changed it and wrote it back.
struct OtherDialogCase {
    const char* name;
    std::vector<std::string> atOpening; // the file when this dialog opens
    std::vector<std::string> meanwhile; // the file after the other dialog's write
    const char* field;                  // this dialog's field
    int save;                           // 1: "Save Selection", 0: "Delete Selection"
    std::vector<std::string> after;     // the file, and the box, after this dialog's write
};

TEST_F(PresetFile, ASaveOrDeletionKeepsWhatAnotherDialogWroteMeanwhile) {
    const std::string alpha = "Alpha ..... [2,38,21,30,20,1,4]", aaa = "Aaa ..... [2,38,21,30,20,1,4]",
                      bbb = "Bbb ..... [3,3,3,3,3,1,1]";
    std::vector<std::string> builtInsAndBbb = SortedBuiltIns();
    builtInsAndBbb.insert(builtInsAndBbb.begin(), bbb);
    std::vector<std::string> builtInsBbbAaa = builtInsAndBbb;
    builtInsBbbAaa.insert(builtInsBbbAaa.begin(), aaa);
    std::vector<std::string> builtInsBbbNoRipples = builtInsAndBbb;
    builtInsBbbNoRipples.erase(builtInsBbbNoRipples.begin() + 5);
    const OtherDialogCase cases[] = {
        {"both save", {alpha}, {alpha, bbb}, "Aaa", 1, {aaa, alpha, bbb}},
        {"the other deleted, this one saves", {alpha, bbb}, {bbb}, "Aaa", 1, {aaa, bbb}},
        {"the other saved, this one deletes", {alpha}, {alpha, bbb}, "Alpha", 0, {bbb}},
        {"both delete the same line", {alpha, bbb}, {bbb}, "Alpha", 0, {bbb}},
        {"this one shows the built-ins, the other saved them", {}, builtInsAndBbb, "Aaa", 1, builtInsBbbAaa},
        {"this one shows the built-ins and deletes", {}, builtInsAndBbb, "Rip", 0, builtInsBbbNoRipples},
    };
    for (const OtherDialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSection(c.atOpening);
        std::vector<std::string> meanwhile = c.meanwhile, after = c.after;
        std::string field = c.field;
        int save = c.save;
        At(HeadlessClock() + 10, [this, meanwhile, after, field, save] {
            WriteSection(meanwhile);
            SetName(field);
            Command(save ? IDC_SAVEPRESET : IDC_DELETEPRESET);
            EXPECT_EQ(Lines(), after) << "the box shows what the file holds";
            EXPECT_EQ(Text(IDC_PRESETS), field) << "the field keeps its text";
            Command(IDCANCEL);
        });
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(Kept(), c.after);
    }
}

// Two processes saving at once, each with a dialog of its own opened on the
// same file: both presets stay, whichever writes first.
TEST_F(PresetFile, TwoProcessesSavingAtOnceKeepBothPresets) {
    WriteSection({"Alpha ..... [2,38,21,30,20,1,4]"});
    for (int round = 0; round < 5; round++) {
        WriteSection({"Alpha ..... [2,38,21,30,20,1,4]"});
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        fflush(stdout);
        pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            // the other dialog: opened, then saves "Bbb" as soon as told
            close(pipeFds[1]);
            At(HeadlessClock() + 10, [&] {
                char go;
                if (read(pipeFds[0], &go, 1) != 1) _exit(3);
                SetName("Bbb");
                Command(IDC_SAVEPRESET);
                Command(IDCANCEL);
            });
            _exit(Run() == 0 ? 0 : 2);
        }
        close(pipeFds[0]);
        At(HeadlessClock() + 10, [&] {
            // both dialogs are open on Alpha; both save at once
            if (write(pipeFds[1], "g", 1) != 1) ADD_FAILURE() << "the other dialog is gone";
            SetName("Aaa");
            Command(IDC_SAVEPRESET);
            Command(IDCANCEL);
        });
        EXPECT_EQ(Run(), 0);
        close(pipeFds[1]);
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Kept(), (std::vector<std::string>{"Aaa ..... [2,38,21,30,20,1,4]", "Alpha ..... [2,38,21,30,20,1,4]",
                                                    "Bbb ..... [2,38,21,30,20,1,4]"}))
            << "round " << round;
    }
}

// More presets than the box's 64 KB hold: the two shapes people have. The
// box shows the first of them and the dialog says so once; a save and a
// deletion keep every other preset, in order, and the new one.
struct FullCase {
    const char* name;
    int count;
    size_t nameLength;
};

TEST_F(PresetFile, PresetsTheBoxCannotHoldAreKept) {
    const FullCase cases[] = {
        {"300 presets of 200-character names", 300, 200},
        {"10,000 short presets", 10000, 0},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> presets;
        for (int i = 0; i < c.count; i++) {
            char number[16];
            snprintf(number, sizeof number, "%05d", i);
            std::string name = c.nameLength ? std::string(number) + std::string(c.nameLength - 5, 'n') : number;
            presets.push_back(name + " ..... [2,38,21,30,20,1,4]");
        }
        WriteSection(presets, "Waves=5\n");
        // the new line sorts first; the deleted one is far beyond what the box shows
        const std::string added = "+new ..... [5,38,21,30,20,1,4]";
        const std::string gone = presets[(size_t)c.count - 3];
        std::vector<std::string> expected = presets;
        expected.insert(expected.begin(), added);
        expected.erase(std::find(expected.begin(), expected.end(), gone));
        int said = 0, saidAgain = 0;
        size_t shown = 0;
        At(HeadlessClock() + 10, [&] {
            HWND box = MessageBoxShown();
            ASSERT_NE(box, 0) << "the dialog says the box is full";
            std::string text = MessageText(box);
            shown = Lines().size();
            EXPECT_NE(text.find("it shows " + std::to_string(shown) + " of " + std::to_string(c.count)),
                      std::string::npos)
                << text;
            said = 1;
        });
        At(HeadlessClock() + 20, [&] { PostMessage(MessageBoxShown(), WM_COMMAND, IDOK, 0); });
        At(HeadlessClock() + 30, [&] {
            EXPECT_EQ(MessageBoxShown(), (HWND)0);
            EXPECT_LT(shown, (size_t)c.count);
            EXPECT_EQ(Lines(), std::vector<std::string>(presets.begin(), presets.begin() + (long)shown));
            SetName("+new");
            Command(IDC_SAVEPRESET);
            SetName(gone.substr(0, 5));
            Command(IDC_DELETEPRESET);
        });
        At(HeadlessClock() + 40, [&] {
            saidAgain = MessageBoxShown() != 0;
            EXPECT_EQ(Lines().front(), added);
            Command(IDCANCEL);
        });
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(said, 1);
        EXPECT_EQ(saidAgain, 0) << "said once only";
        EXPECT_EQ(Kept(), expected);
        EXPECT_NE(Profile().find("Waves=5\n"), std::string::npos);
    }
}

// A line the program did not write stays byte for byte, however long, and
// wherever the saves and deletions around it move it.
TEST_F(PresetFile, HandMadeLinesAreWrittenBackAsTheyWereRead) {
    const std::string longLine = std::string(300, 'L') + " ..... [7,7,7,7,7,1,1]";
    const std::string odd = "zz odd line  , with [brackets] and = signs";
    WriteSection({"Beta ..... [2,38,21,30,20,1,4]", longLine, odd});
    At(HeadlessClock() + 10, [&] {
        EXPECT_EQ(Lines(), Sorted({"Beta ..... [2,38,21,30,20,1,4]", longLine.substr(0, 255), odd}))
            << "the box shows a long line's first 255 characters";
        SetName("Alpha");
        Command(IDC_SAVEPRESET); // every line moves one key on
        SetName("Beta");
        Command(IDC_DELETEPRESET);
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Kept(), Sorted({"Alpha ..... [2,38,21,30,20,1,4]", longLine, odd}));
}

// An empty field would begin every line: "Delete Selection" then deletes
// nothing and writes nothing.
TEST_F(PresetFile, DeletingWithAnEmptyFieldDeletesNothing) {
    WriteSection({"Alpha ..... [2,38,21,30,20,1,4]", "Beta ..... [2,38,21,30,20,1,4]"});
    const std::string before = Profile();
    At(HeadlessClock() + 10, [&] {
        SetName("");
        Command(IDC_DELETEPRESET);
        EXPECT_EQ(Lines().size(), 2u);
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Profile(), before);
    // and on the built-ins: nothing is written at all
    WriteFile(ProfilePath(), "");
    At(HeadlessClock() + 10, [&] {
        SetName("");
        Command(IDC_DELETEPRESET);
        EXPECT_EQ(Lines(), SortedBuiltIns());
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Profile(), "");
}

} // namespace
