// The setup dialog on the headless back end: its template, the values it
// opens with, the scroll codes and the mirrors, OK writing all eight keys
// in their order, Cancel writing none, the password options, the keyboard
// alone, and the video-mode text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_template.h"
#include "settings/setup_fixture.h"
#include "shell/shell.h"

namespace {

class Setup : public SetupDialogTest {};

const std::vector<std::string> DefaultKeyLines = {
    "Waves=2", "Rate=38", "Type=21", "Delay=30", "Effect=4", "Tweak=20", "PWProtected=0", "Shifted=1",
};

// ---- the template ------------------------------------------------------------------

struct ItemCase {
    INT id;
    const char* className;
    const char* text;
    INT x, y, cx, cy;
};

// The controls in their order, as the dialog is documented.
const ItemCase SetupItems[] = {
    {102, "EDIT", 0, 153, 32, 26, 12},
    {103, "EDIT", 0, 153, 48, 26, 12},
    {1005, "EDIT", 0, 153, 64, 26, 12},
    {1, "BUTTON", "OK", 239, 6, 46, 26},
    {2, "BUTTON", "Cancel", 239, 36, 46, 26},
    {1007, "SCROLLBAR", 0, 71, 32, 78, 12},
    {1008, "SCROLLBAR", 0, 71, 48, 78, 12},
    {1009, "SCROLLBAR", 0, 71, 64, 78, 12},
    {-1, "BUTTON", "Control Settings", 4, 2, 180, 96},
    {-1, "BUTTON", "Password Options", 188, 136, 97, 47},
    {109, "BUTTON", "&Set Password...", 193, 163, 86, 15},
    {108, "BUTTON", "&Password Protected", 195, 145, 77, 16},
    {104, "EDIT", 0, 153, 16, 26, 12},
    {1010, "SCROLLBAR", 0, 71, 16, 78, 12},
    {1006, "EDIT", 0, 153, 80, 26, 12},
    {1011, "SCROLLBAR", 0, 71, 80, 78, 12},
    {-1, "BUTTON", "Effects", 188, 2, 48, 130},
    {1012, "BUTTON", "Ramp", 194, 15, 40, 16},
    {1013, "BUTTON", "Fade", 194, 34, 40, 16},
    {1014, "BUTTON", "Random", 194, 91, 40, 16},
    {1016, "BUTTON", "Smooth", 194, 53, 40, 16},
    {1017, "BUTTON", "Coarse", 194, 72, 40, 16},
    {1018, "BUTTON", "Shifted", 194, 110, 38, 13},
    {1019, "COMBOBOX", 0, 9, 111, 170, 132},
    {-1, "BUTTON", "Save/Restore Control Settings", 4, 98, 180, 49},
    {1021, "BUTTON", "Save Selection", 9, 129, 84, 12},
    {1022, "EDIT", 0, 3, 152, 180, 31},
    {1023, "BUTTON", "Delete Selection", 96, 129, 84, 12},
    {-1, "STATIC", "Number of Waves", 9, 17, 58, 12},
    {-1, "STATIC", "Animation Rate", 9, 33, 58, 12},
    {-1, "STATIC", "Moiray Type", 9, 49, 58, 12},
    {-1, "STATIC", "Image Duration", 9, 65, 58, 12},
    {-1, "STATIC", "Palette Duration", 9, 81, 58, 12},
};

const DialogItemTemplate* FindItem(const DialogTemplate* t, INT id) {
    for (INT i = 0; i < t->itemCount; i++)
        if (t->items[i].id == id) return &t->items[i];
    return nullptr;
}

TEST_F(Setup, TemplateHoldsEveryControlInItsOrder) {
    const DialogTemplate* t = PlatformFindDialog(MAKEINTRESOURCE(DLG_SETUP));
    ASSERT_NE(t, nullptr) << "template 2003 is registered";
    EXPECT_STREQ(t->caption, "Moiray Setup");
    EXPECT_STREQ(t->faceName, "Helv");
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(t->x, 34);
    EXPECT_EQ(t->y, 32);
    EXPECT_EQ(t->cx, 289);
    EXPECT_EQ(t->cy, 187);
    const int count = (int)(sizeof SetupItems / sizeof SetupItems[0]);
    ASSERT_EQ(t->itemCount, count);
    for (int i = 0; i < count; i++) {
        const DialogItemTemplate& got = t->items[i];
        const ItemCase& want = SetupItems[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(want.id) + ")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_STREQ(got.className, want.className);
        EXPECT_STREQ(got.text ? got.text : "", want.text ? want.text : "");
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
    }
}

// Each row of the settings table names controls of the template of the
// right kind, and its label is a text there.
TEST_F(Setup, TemplateAgreesWithTheSettingsTable) {
    const DialogTemplate* t = PlatformFindDialog(MAKEINTRESOURCE(DLG_SETUP));
    ASSERT_NE(t, nullptr);
    for (const SettingInfo& s : SettingTable) {
        SCOPED_TRACE(s.label);
        int labelled = 0;
        for (INT i = 0; i < t->itemCount; i++) labelled += t->items[i].text && strcmp(t->items[i].text, s.label) == 0;
        EXPECT_EQ(labelled, 1) << "the label is one control's text";
        if (s.scrollBar) {
            const DialogItemTemplate* bar = FindItem(t, (INT)s.scrollBar);
            const DialogItemTemplate* mirror = FindItem(t, (INT)s.mirror);
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(mirror, nullptr);
            EXPECT_STREQ(bar->className, "SCROLLBAR");
            EXPECT_EQ(bar->style & SBS_VERT, 0u) << "horizontal";
            EXPECT_STREQ(mirror->className, "EDIT");
            EXPECT_EQ(mirror->style & (WS_DISABLED | WS_BORDER), WS_DISABLED | WS_BORDER);
            EXPECT_EQ(bar->y, mirror->y) << "the mirror stands beside its bar";
        }
        if (s.checkBox) {
            const DialogItemTemplate* box = FindItem(t, (INT)s.checkBox);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->style & BS_TYPEMASK, BS_AUTOCHECKBOX);
            EXPECT_STREQ(box->text, s.label);
        }
    }
    for (const EffectButton& b : EffectButtons) {
        const DialogItemTemplate* button = FindItem(t, (INT)b.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->style & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    }
    EXPECT_EQ(EffectButtons[0].id, (UINT)IDC_RAMP);
    EXPECT_EQ(EffectButtons[4].id, (UINT)IDC_RANDOM);
}

// Beyond the documented template: the five bars are tab stops, and the five
// effect buttons form a group of their own entered at its first button.
TEST_F(Setup, TemplateGivesTheKeyboardTheBarsAndTheEffectGroup) {
    const DialogTemplate* t = PlatformFindDialog(MAKEINTRESOURCE(DLG_SETUP));
    ASSERT_NE(t, nullptr);
    for (const SettingInfo& s : SettingTable) {
        if (s.scrollBar) {
            EXPECT_TRUE(FindItem(t, (INT)s.scrollBar)->style & WS_TABSTOP) << s.label;
        }
    }
    EXPECT_EQ(FindItem(t, IDC_RAMP)->style & (WS_GROUP | WS_TABSTOP), WS_GROUP | WS_TABSTOP);
    for (UINT id : {IDC_FADE, IDC_RANDOM, IDC_SMOOTH, IDC_COARSE})
        EXPECT_EQ(FindItem(t, (INT)id)->style & (WS_GROUP | WS_TABSTOP), 0u) << id;
    EXPECT_TRUE(FindItem(t, IDC_SHIFTED)->style & WS_GROUP) << "the group ends before Shifted";
}

// ---- opening -----------------------------------------------------------------------

TEST_F(Setup, OpensWithTheDefaultsWhereControlIniHasNoSectionOfTheSaver) {
    const std::string other = "[ScreenSaver]\nPassword=\n[Screen Saver.Other]\nWaves=9\n";
    WriteFile(ProfilePath(), other);
    At(10, [] {
        EXPECT_EQ(Positions(), (std::vector<INT>{2, 38, 21, 30, 20}));
        EXPECT_EQ(Mirrors(), (std::vector<std::string>{"2", "38", "21", "30", "20"}));
        for (const SettingInfo& s : SettingTable) {
            if (!s.scrollBar) continue;
            INT low = -1, high = -1;
            GetScrollRange(Item((INT)s.scrollBar), SB_CTL, &low, &high);
            EXPECT_EQ(low, s.low) << s.label;
            EXPECT_EQ(high, s.high) << s.label;
            EXPECT_FALSE(IsWindowEnabled(Item((INT)s.mirror))) << "mirrors only show";
        }
        EXPECT_EQ(CheckedEffects(), (std::vector<UINT>{IDC_RANDOM}));
        EXPECT_TRUE(Checked(IDC_SHIFTED));
        EXPECT_FALSE(Checked(IDC_PWPROTECTED));
        EXPECT_FALSE(IsWindowEnabled(Item(IDC_SETPASSWORD)));
        EXPECT_EQ(Lines(), SortedBuiltIns());
        EXPECT_EQ(Text(IDC_PRESETS), "");
        EXPECT_EQ(FocusId(), IDOK) << "the focus starts on OK";
        EXPECT_EQ(Text(IDC_VIDEOMODE), "All screen saver features are fully functional in this video mode.");
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Profile(), other) << "opening and cancelling writes nothing";
}

TEST_F(Setup, OpensWithTheValuesOfControlIni) {
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nWaves=30\nRate=100\nType=0\nDelay=1000\nTweak=1\nEffect=2\n"
                             "PWProtected=1\nShifted=0\n");
    At(10, [] {
        EXPECT_EQ(Positions(), (std::vector<INT>{30, 100, 0, 1000, 1}));
        EXPECT_EQ(Mirrors(), (std::vector<std::string>{"30", "100", "0", "1000", "1"}));
        EXPECT_EQ(CheckedEffects(), (std::vector<UINT>{IDC_SMOOTH}));
        EXPECT_FALSE(Checked(IDC_SHIFTED));
        EXPECT_TRUE(Checked(IDC_PWPROTECTED));
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_SETPASSWORD))) << "enabled with the flag";
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

// Each effect puts the check on its button alone.
TEST_F(Setup, EachEffectChecksItsButtonAlone) {
    const UINT expected[] = {IDC_RAMP, IDC_FADE, IDC_SMOOTH, IDC_COARSE, IDC_RANDOM};
    for (INT effect = 0; effect <= 4; effect++) {
        WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nEffect=" + std::to_string(effect) + "\n");
        UINT id = expected[effect];
        At(HeadlessClock() + 10, [id] {
            EXPECT_EQ(CheckedEffects(), (std::vector<UINT>{id}));
            Command(IDCANCEL);
        });
        EXPECT_EQ(Run(), 0);
    }
}

// A number typed into control.ini above 32767 (unsigned decimal text, as
// the keys are written) reads as the top of its range, and the flags as on.
struct LargeCase {
    const char* key;
    const char* text;
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.key << "=" << c.text; }

class SetupLarge : public SetupDialogTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(SetupLarge, ValuesAbove32767ReadAsTheTopOfTheRange) {
    const LargeCase& c = GetParam();
    WriteFile(ProfilePath(), std::string("[Screen Saver.Moiray]\n") + c.key + "=" + c.text + "\n");
    LoadSettings(); // the key of PWProtected is a string of the table
    const SettingInfo* s = FindSetting(c.key);
    ASSERT_NE(s, nullptr);
    At(10, [s] {
        if (s->scrollBar) {
            EXPECT_EQ(Position((INT)s->scrollBar), s->high);
            EXPECT_EQ(Text((INT)s->mirror), std::to_string(s->high));
        } else if (s->checkBox) {
            EXPECT_TRUE(Checked((INT)s->checkBox));
        } else {
            EXPECT_EQ(CheckedEffects(), (std::vector<UINT>{IDC_RANDOM})) << "Effect 4";
        }
        if (s->field == &SaverSettingsRecord::PWProtected) {
            EXPECT_TRUE(IsWindowEnabled(Item(IDC_SETPASSWORD)));
        }
        Command(IDOK);
    });
    EXPECT_EQ(Run(), 1);
    char written[16] = "";
    GetPrivateProfileString("Screen Saver.Moiray", c.key, "", written, sizeof written, "control.ini");
    EXPECT_EQ(std::string(written), std::to_string(s->high)) << "OK writes what the dialog shows";
}

const LargeCase LargeCases[] = {
    {"Waves", "40000"}, {"Rate", "40000"},   {"Type", "40000"},        {"Delay", "40000"},
    {"Tweak", "40000"}, {"Effect", "40000"}, {"PWProtected", "40000"}, {"Shifted", "40000"},
    {"Waves", "32768"}, {"Rate", "65535"},   {"Type", "65535"},        {"Delay", "32768"},
    {"Tweak", "65535"}, {"Effect", "32768"}, {"PWProtected", "65535"}, {"Shifted", "32768"},
};

INSTANTIATE_TEST_SUITE_P(Keys, SetupLarge, ::testing::ValuesIn(LargeCases));

// ---- the scroll bars ------------------------------------------------------------------

enum Where { Low, LowPlus1, Mid, HighMinus1, High, BeyondHigh, BelowLow };

INT Place(Where w, INT low, INT high) {
    switch (w) {
    case Low: return low;
    case LowPlus1: return (INT)(low + 1);
    case Mid: return (INT)((low + high) / 2);
    case HighMinus1: return (INT)(high - 1);
    case High: return high;
    case BeyondHigh: return (INT)(high + 5);
    case BelowLow: return (INT)(low - 1);
    }
    return 0;
}

struct ScrollCase {
    WPARAM code;
    Where from;
    Where thumb; // the low word of lParam
    Where to;
};

// Each code at both ends of the range.
const ScrollCase ScrollCases[] = {
    {SB_LINEUP, Low, Mid, Low},
    {SB_LINEUP, High, Mid, HighMinus1},
    {SB_LINEDOWN, Low, Mid, LowPlus1},
    {SB_LINEDOWN, High, Mid, High},
    {SB_PAGEUP, Low, Mid, Low},
    {SB_PAGEUP, High, Mid, HighMinus1},
    {SB_PAGEDOWN, Low, Mid, LowPlus1},
    {SB_PAGEDOWN, High, Mid, High},
    {SB_THUMBPOSITION, Low, Mid, Mid},
    {SB_THUMBPOSITION, Low, High, High},
    {SB_THUMBPOSITION, High, Low, Low},
    {SB_THUMBPOSITION, Low, BeyondHigh, High},
    {SB_THUMBPOSITION, High, BelowLow, Low},
    {SB_THUMBTRACK, Low, Mid, Low},
    {SB_THUMBTRACK, High, Mid, High},
    {SB_TOP, High, Mid, Low},
    {SB_TOP, Low, Mid, Low},
    {SB_BOTTOM, Low, Mid, High},
    {SB_BOTTOM, High, Mid, High},
    {SB_ENDSCROLL, Low, Mid, Low},
    {SB_ENDSCROLL, High, Mid, High},
    {9, Low, Mid, Low},
    {9, High, Mid, High},
};

// Every code on every bar; after each, every mirror (scribbled over before)
// shows its bar's position.
TEST_F(Setup, EachScrollCodeAtBothEndsAndTheMirrorsAfterEach) {
    At(10, [] {
        for (const SettingInfo& s : SettingTable) {
            if (!s.scrollBar) continue;
            for (const ScrollCase& c : ScrollCases) {
                SCOPED_TRACE(std::string(s.label) + ", code " + std::to_string(c.code) + " from " +
                             std::to_string(Place(c.from, s.low, s.high)));
                SetScrollPos(Item((INT)s.scrollBar), SB_CTL, Place(c.from, s.low, s.high), TRUE);
                for (const SettingInfo& m : SettingTable)
                    if (m.mirror) SetDlgItemText(Dialog(), (INT)m.mirror, "?");
                Scroll((INT)s.scrollBar, c.code, Place(c.thumb, s.low, s.high));
                EXPECT_EQ(Position((INT)s.scrollBar), Place(c.to, s.low, s.high));
                std::vector<std::string> shown;
                for (INT p : Positions()) shown.push_back(std::to_string(p));
                EXPECT_EQ(Mirrors(), shown);
            }
        }
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

// With the mouse: a click on the Delay bar's track beside the thumb is a page
// and moves it by exactly 1; its arrows move it by 1 as well.
TEST_F(Setup, MouseOnTheDelayBarMovesItByOne) {
    ClickControl(10, IDC_DELAY_BAR, 0.7);
    At(20, [] {
        EXPECT_EQ(Position(IDC_DELAY_BAR), 31);
        EXPECT_EQ(Text(IDC_DELAY_MIRROR), "31");
    });
    ClickControl(30, IDC_DELAY_BAR, 0.02);
    ClickControl(40, IDC_DELAY_BAR, 0.02);
    At(50, [] {
        EXPECT_EQ(Position(IDC_DELAY_BAR), 29);
        EXPECT_EQ(Text(IDC_DELAY_MIRROR), "29");
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

// ---- OK and Cancel ---------------------------------------------------------------------

TEST_F(Setup, OkWritesTheEightKeysInTheirOrder) {
    At(10, [] { Command(IDOK); });
    EXPECT_EQ(Run(), 1);
    std::vector<std::string> expected = {"[Screen Saver.Moiray]"};
    expected.insert(expected.end(), DefaultKeyLines.begin(), DefaultKeyLines.end());
    EXPECT_EQ(ProfileLines(), expected);
}

// Nothing changed in the dialog: every key is written all the same, those
// there in their places (in the form OK writes), the missing ones after the
// section's last line in the order OK writes them; nothing else changes.
TEST_F(Setup, OkWritesEveryKeyAlsoWhenNothingChanged) {
    WriteFile(ProfilePath(), "[ScreenSaver]\nPassword=X\n[Screen Saver.Moiray]\nShifted=1\n"
                             "SAVED_0=Mine ..... [3,3,3,3,3,1,1]\nWaves=007\nDelay=40000\nRate=-5\n[Other]\na=b\n");
    Press(10, VK_RETURN);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(ProfileLines(), (std::vector<std::string>{
                                  "[ScreenSaver]",
                                  "Password=X",
                                  "[Screen Saver.Moiray]",
                                  "Shifted=1",
                                  "SAVED_0=Mine ..... [3,3,3,3,3,1,1]",
                                  "Waves=7",
                                  "Delay=1000",
                                  "Rate=1",
                                  "Type=21",
                                  "Effect=4",
                                  "Tweak=20",
                                  "PWProtected=0",
                                  "[Other]",
                                  "a=b",
                              }));
}

// What OK stores after a change in the dialog: a key line of control.ini.
struct ChangeCase {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> lines; // among the key lines
};

TEST_F(Setup, OkStoresWhatTheControlsShow) {
    const ChangeCase cases[] = {
        {"Waves to the bottom", [] { Scroll(IDC_WAVES_BAR, SB_BOTTOM); }, {"Waves=30"}},
        {"Tweak thumb", [] { Scroll(IDC_TWEAK_BAR, SB_THUMBPOSITION, 777); }, {"Tweak=777"}},
        {"Ramp", [] { CheckEffectButtons(Dialog(), 0); }, {"Effect=0"}},
        {"Coarse", [] { CheckEffectButtons(Dialog(), 3); }, {"Effect=3"}},
        {"no effect checked", [] { CheckEffectButtons(Dialog(), -1); }, {"Effect=4"}},
        {"Fade and Coarse checked",
         [] {
             CheckEffectButtons(Dialog(), 1);
             CheckDlgButton(Dialog(), IDC_COARSE, 1);
         },
         {"Effect=3"}},
        {"Ramp and Smooth checked",
         [] {
             CheckEffectButtons(Dialog(), 0);
             CheckDlgButton(Dialog(), IDC_SMOOTH, 1);
         },
         {"Effect=2"}},
        {"Shifted off", [] { Toggle(IDC_SHIFTED); }, {"Shifted=0"}},
        {"protection on", [] { Toggle(IDC_PWPROTECTED); }, {"PWProtected=1"}},
        {"Ripples picked",
         [] { Pick(4); },
         {"Waves=2", "Rate=42", "Type=18", "Delay=20", "Effect=0", "Tweak=20", "PWProtected=0", "Shifted=0"}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(ProfilePath(), "");
        At(HeadlessClock() + 10, [&c] {
            c.change();
            Command(IDOK);
        });
        ASSERT_EQ(Run(), 1);
        std::vector<std::string> lines = ProfileLines();
        ASSERT_EQ(lines.size(), 9u);
        for (const std::string& want : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
        // the settings in memory are those written
        for (const SettingInfo& s : SettingTable) {
            std::string key = s.key[0] ? s.key : "PWProtected";
            EXPECT_NE(std::find(lines.begin(), lines.end(), key + "=" + std::to_string(SaverSettings.*s.field)),
                      lines.end())
                << key;
        }
    }
}

// However the dialog is left without OK, control.ini stays as it was,
// even after protection was switched on and the bars moved.
TEST_F(Setup, LeavingWithoutOkWritesNothing) {
    const std::string before = "[Screen Saver.Moiray]\nPWProtected=0\nWaves=5\n";
    struct Way {
        const char* name;
        std::function<void(SetupDialogTest*, DWORD)> leave;
    } ways[] = {
        {"Escape", [](SetupDialogTest* t, DWORD at) { t->Press(at, VK_ESCAPE); }},
        {"Cancel clicked", [](SetupDialogTest* t, DWORD at) { t->ClickControl(at, IDCANCEL); }},
        {"Close of the system menu",
         [](SetupDialogTest* t, DWORD at) { t->At(at, [] { SendMessage(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }); }},
        {"the desktop closing the window", [](SetupDialogTest*, DWORD at) { HeadlessClose(at); }},
        {"the window manager's close request", [](SetupDialogTest*, DWORD at) { HeadlessCloseRequest(at); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        WriteFile(ProfilePath(), before);
        DWORD t = HeadlessClock();
        ClickControl(t + 10, IDC_PWPROTECTED);
        At(t + 20, [] {
            EXPECT_TRUE(Checked(IDC_PWPROTECTED));
            Scroll(IDC_WAVES_BAR, SB_LINEDOWN);
            Scroll(IDC_DELAY_BAR, SB_TOP);
        });
        way.leave(this, t + 30);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(Profile(), before);
    }
}

// ---- the password options -------------------------------------------------------------

TEST_F(Setup, ProtectionTogglesTheFlagAndSetPassword) {
    ClickControl(10, IDC_PWPROTECTED);
    At(20, [] {
        EXPECT_TRUE(Checked(IDC_PWPROTECTED));
        EXPECT_EQ(SaverSettings.PWProtected, 1);
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_SETPASSWORD)));
    });
    ClickControl(30, IDC_PWPROTECTED);
    At(40, [] {
        EXPECT_FALSE(Checked(IDC_PWPROTECTED));
        EXPECT_EQ(SaverSettings.PWProtected, 0);
        EXPECT_FALSE(IsWindowEnabled(Item(IDC_SETPASSWORD)));
        // the flag follows each command; the box is made to agree with it
        CheckDlgButton(Dialog(), IDC_PWPROTECTED, 0);
        Command(IDC_PWPROTECTED);
        EXPECT_TRUE(Checked(IDC_PWPROTECTED));
        EXPECT_TRUE(IsWindowEnabled(Item(IDC_SETPASSWORD)));
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

// "&Set Password..." runs the change-password dialog over the setup dialog,
// owned by it; whether that ends by its Cancel or by its OK, the focus is
// back on OK (not on the button that opened it).
TEST_F(Setup, SetPasswordRunsTheChangeDialogAndGivesTheFocusBackToOk) {
    struct Ending {
        const char* name;
        bool stores;
    } endings[] = {{"Cancel", false}, {"OK with a new password", true}};
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=1\n");
        DWORD t = HeadlessClock();
        ClickControl(t + 10, IDC_SETPASSWORD);
        At(t + 20, [] {
            HWND change = GetActiveWindow();
            char caption[32] = "";
            GetWindowText(change, caption, sizeof caption);
            EXPECT_STREQ(caption, "Change Password");
            EXPECT_EQ(GetWindow(change, GW_OWNER), Dialog());
            EXPECT_FALSE(IsWindowEnabled(Dialog())) << "the setup dialog waits";
        });
        if (e.stores) {
            DWORD at = Type(t + 30, "secret");
            Press(at, VK_TAB);
            at = Type(at + 2, "secret");
            Press(at, VK_RETURN);
        } else {
            Press(t + 30, VK_ESCAPE);
        }
        At(t + 100, [] {
            EXPECT_EQ(GetActiveWindow(), Dialog());
            EXPECT_EQ(FocusId(), IDOK);
            Command(IDCANCEL);
        });
        EXPECT_EQ(Run(), 0);
        char stored[128] = "";
        GetPrivateProfileString("ScreenSaver", "Password", "", stored, sizeof stored, "control.ini");
        EXPECT_EQ(stored[0] != 0, e.stores) << "the password is written by the change dialog, whatever the setup's end";
    }
}

// Without a callable instance of the change dialog's procedure the button
// does nothing and the focus stays on it.
TEST_F(Setup, SetPasswordWithoutACallableProcedureDoesNothing) {
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=1\n");
    At(10, [] {
        SetFocus(Item(IDC_SETPASSWORD));
        PlatformFailProcInstances(1);
        Command(IDC_SETPASSWORD);
        PlatformFailProcInstances(0);
        EXPECT_EQ(GetActiveWindow(), Dialog()) << "no dialog opened";
        EXPECT_EQ(FocusId(), IDC_SETPASSWORD);
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

// ---- the keyboard alone ----------------------------------------------------------------

// The dialog's control that holds the focus (the box for its field).
INT FocusControl() {
    HWND focus = GetFocus();
    if (GetParent(focus) == GetDlgItem(SetupDialogWindow(), IDC_PRESETS)) focus = GetParent(focus);
    return GetDlgCtrlID(focus);
}

TEST_F(Setup, TabVisitsEveryControlThatTakesInputInTemplateOrder) {
    const INT forward[] = {IDCANCEL,       IDC_RATE_BAR,     IDC_TYPE_BAR, IDC_DELAY_BAR, IDC_PWPROTECTED,
                           IDC_WAVES_BAR,  IDC_TWEAK_BAR,    IDC_RANDOM,   IDC_SHIFTED,   IDC_PRESETS,
                           IDC_SAVEPRESET, IDC_DELETEPRESET, IDOK};
    static std::vector<INT> seen;
    seen.clear();
    DWORD t = 10;
    for (size_t i = 0; i < sizeof forward / sizeof forward[0]; i++) {
        Press(t, VK_TAB);
        At(t + 5, [] { seen.push_back(FocusControl()); });
        t += 10;
    }
    // protection on: "&Set Password..." comes before the check box
    Press(t, 'P', VK_MENU);
    Press(t + 10, VK_TAB, VK_SHIFT);
    At(t + 20, [] {
        EXPECT_EQ(FocusControl(), IDC_SETPASSWORD);
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, std::vector<INT>(std::begin(forward), std::end(forward)));
}

// Every setting changed without the mouse: the bars by their keys, the
// effect by the arrows within its group, the check boxes by Space and by
// their letters, and Enter for OK.
TEST_F(Setup, EverySettingChangesByKeyboardAlone) {
    DWORD t = 10;
    auto press = [this, &t](WORD vk, WORD held = 0) {
        Press(t, vk, held);
        t += 10;
    };
    press(VK_TAB);       // Cancel
    press(VK_TAB);       // the Rate bar
    press(VK_RIGHT);     // 39
    press(VK_TAB);       // the Type bar
    press(VK_HOME);      // 0
    press(VK_TAB);       // the Delay bar
    press(VK_NEXT);      // 31: a page is one
    press('P', VK_MENU); // "&Password Protected" on, the focus there
    press(VK_TAB);       // the Waves bar
    press(VK_END);       // 30
    press(VK_TAB);       // the Tweak bar
    press(VK_LEFT);      // 19
    press(VK_TAB);       // the checked effect: Random
    At(t - 5, [] { EXPECT_EQ(FocusControl(), IDC_RANDOM); });
    press(VK_UP); // Fade, the button before Random in the group
    At(t - 5, [] { EXPECT_EQ(CheckedEffects(), (std::vector<UINT>{IDC_FADE})); });
    press(VK_TAB);    // Shifted
    press(VK_SPACE);  // off
    press(VK_RETURN); // OK
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(ProfileLines(),
              (std::vector<std::string>{"[Screen Saver.Moiray]", "Waves=30", "Rate=39", "Type=0", "Delay=31",
                                        "Effect=1", "Tweak=19", "PWProtected=1", "Shifted=0"}));
}

// Within the effect group the arrows go round the five in template order,
// checking each as they reach it.
TEST_F(Setup, ArrowsCheckTheEffectsInTurn) {
    static std::vector<std::vector<UINT>> seen;
    seen.clear();
    DWORD t = 10;
    // from OK to the effect group: Cancel, five bars, the check box
    for (int i = 0; i < 8; i++, t += 10) Press(t, VK_TAB);
    for (int i = 0; i < 5; i++, t += 10) {
        Press(t, VK_DOWN);
        At(t + 5, [] { seen.push_back(CheckedEffects()); });
    }
    At(t, [] { Command(IDCANCEL); });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::vector<UINT>>{{IDC_SMOOTH}, {IDC_COARSE}, {IDC_RAMP}, {IDC_FADE}, {IDC_RANDOM}}));
}

// ---- the video-mode text ----------------------------------------------------------------

struct VideoCase {
    INT bits;
    INT planes;
    const char* text;
};

const char* const Functional = "All screen saver features are fully functional in this video mode.";

std::string Counted(const char* count) {
    return std::string("You are running in a ") + count +
           " color video mode.  Some animation features are available only in 256 color video modes.  Please "
           "consult the docs for more info.";
}

TEST(VideoModeText, NamesTheColoursOfEveryDepth) {
    const VideoCase cases[] = {
        {8, 1, Functional},
        {1, 8, Functional},
        {4, 2, Functional},
        {1, 1, nullptr},
        {1, 4, nullptr},
        {4, 1, nullptr},
        {16, 1, nullptr},
        {24, 1, nullptr},
        {31, 1, nullptr},
        {32, 1, "You are running in a true color video mode."},
        {8, 4, "You are running in a true color video mode."},
        {16, 2, "You are running in a true color video mode."},
        {48, 1, "You are running in a true color video mode."},
    };
    const char* counts[] = {"", "", "", "2", "16", "16", "65536", "16777216", "2147483648"};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const VideoCase& c = cases[i];
        char text[256];
        VideoModeText(c.bits, c.planes, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text ? std::string(c.text) : Counted(counts[i]))
            << c.bits << " bits, " << c.planes << " planes";
    }
}

class SetupVideo : public SetupDialogTest, public ::testing::WithParamInterface<int> {};

// The box shows the text of the screen's own display mode.
TEST_P(SetupVideo, TheBoxShowsTheScreensMode) {
    int mode = GetParam();
    StartPlatform(640, 480, mode);
    Prepare();
    std::string expected = mode == 8 ? Functional : Counted(mode == 4 ? "16" : "16777216");
    At(10, [expected] {
        EXPECT_EQ(Text(IDC_VIDEOMODE), expected);
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SetupVideo, ::testing::Values(4, 8, 24));

// ---- setup mode ---------------------------------------------------------------------------

// The command line's setup forms run this dialog, and setup ends with 1
// after OK and after Cancel alike.
TEST_F(Setup, SetupModeRunsTheDialogAndEndsWithOne) {
    for (const char* line : {"/c", ""}) {
        for (WORD key : {VK_RETURN, VK_ESCAPE}) {
            SCOPED_TRACE(std::string("\"") + line + "\" " + (key == VK_RETURN ? "Enter" : "Escape"));
            WriteFile(ProfilePath(), "");
            static std::string caption;
            caption.clear();
            At(HeadlessClock() + 10, [] {
                char text[64] = "";
                GetWindowText(GetActiveWindow(), text, sizeof text);
                caption = text;
            });
            Press(HeadlessClock() + 20, key);
            EXPECT_EQ(SaverMain(instance, 0, line, 1), 1);
            EXPECT_EQ(caption, "Moiray Setup");
            EXPECT_EQ(ProfileLines().size(), key == VK_RETURN ? 9u : 0u);
        }
    }
}

} // namespace
