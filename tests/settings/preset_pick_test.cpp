// A preset picked with the mouse from the dropped list, which opens over
// the scroll bars, leaves the dialog as the keyboard route does: every
// control whose value changed is drawn again, whichever way the change came.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "settings/setup_fixture.h"

namespace {

int HostWindow(INT, INT, const char*) { return 1; }

class PresetPick : public SetupDialogTest {
protected:
    // As the SDL back end shows the setup dialog: the dialog is its window's
    // content, the screen the window, so the list has no room below the
    // box and drops upward, over the scroll bars.
    void SetUp() override {
        SetupDialogTest::SetUp();
        static Backend hosting;
        hosting = *HeadlessBackend();
        hosting.hostWindow = HostWindow;
        StartPlatform(640, 480, DISPLAY_MODE_8, &hosting);
        Prepare();
    }
    // The dialog's picture: its pixels, row by row.
    static std::vector<uint32_t> Picture() {
        RECT r;
        GetWindowRect(Dialog(), &r);
        std::vector<uint32_t> out;
        for (INT y = r.top; y < r.bottom; y++)
            for (INT x = r.left; x < r.right; x++) out.push_back(DisplayPixel(x, y));
        return out;
    }
    // Where two pictures differ: the number of pixels, and the first one.
    static std::string Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, INT w) {
        if (w <= 0) return "no picture";
        size_t count = 0, first = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            if (a[i] != b[i] && count++ == 0) first = i;
        char text[96];
        snprintf(text, sizeof text, "%zu pixels differ, the first at (%d, %d)", count, (int)(first % (size_t)w),
                 (int)(first / (size_t)w));
        return text;
    }
};

// "Stressed Out" is the sixth line of the built-ins: its numbers move the
// Rate, Type and Delay bars, under the list when it drops.
TEST_F(PresetPick, APickByMouseLeavesTheDialogAsTheKeyboardDoes) {
    std::vector<uint32_t> byKeyboard, byMouse;
    int listOverBars = 0;
    INT width = 0;
    // the keyboard: to the box, the list opened by Alt+Down, six lines down, Enter
    DWORD t = 10;
    for (int i = 0; i < 10; i++, t += 10) Press(t, VK_TAB);
    Press(t, VK_DOWN, VK_MENU);
    for (int i = 0; i < 6; i++) Press(t += 10, VK_DOWN);
    Press(t += 10, VK_RETURN);
    At(t + 50, [&] {
        EXPECT_EQ(Text(IDC_PRESETS), "Stressed Out ..... [2,32,11,26,20,1,4]");
        EXPECT_EQ(Positions(), (std::vector<INT>{2, 32, 11, 26, 20}));
        byKeyboard = Picture();
        if (getenv("MOIRAY_TEST_KEEP"))
            DisplayWritePng((std::string(getenv("MOIRAY_TEST_KEEP")) + "/keyboard.png").c_str());
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);

    // the mouse: the arrow, then the line
    At(HeadlessClock() + 10, [&] {
        RECT box;
        GetWindowRect(Box(), &box);
        DWORD now = HeadlessClock();
        Click(now + 1, (INT)(box.right - 4), (INT)((box.top + box.bottom) / 2));
        At(now + 20, [&, now] {
            // the dropped list: the popup under the pointer's line
            HWND list = 0;
            for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
                if (w != Dialog() && IsWindowVisible(w) && SendMessage(w, LB_GETCOUNT, 0, 0) == 9) list = w;
            ASSERT_NE(list, (HWND)0) << "the list is open";
            RECT l, bar;
            GetWindowRect(list, &l);
            GetWindowRect(Item(IDC_TYPE_BAR), &bar);
            listOverBars = l.top < bar.bottom && bar.top < l.bottom;
            INT lineHeight = (INT)((l.bottom - l.top - 2) / 9);
            Click(now + 21, (INT)(l.left + 20), (INT)(l.top + 1 + lineHeight * 5 + lineHeight / 2));
        });
    });
    At(HeadlessClock() + 100, [&] {
        EXPECT_EQ(Text(IDC_PRESETS), "Stressed Out ..... [2,32,11,26,20,1,4]");
        EXPECT_EQ(Positions(), (std::vector<INT>{2, 32, 11, 26, 20}));
        byMouse = Picture();
        RECT r;
        GetWindowRect(Dialog(), &r);
        width = (INT)(r.right - r.left);
        if (getenv("MOIRAY_TEST_KEEP"))
            DisplayWritePng((std::string(getenv("MOIRAY_TEST_KEEP")) + "/mouse.png").c_str());
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(listOverBars) << "the list opened over the bars";
    ASSERT_EQ(byMouse.size(), byKeyboard.size());
    EXPECT_TRUE(byMouse == byKeyboard) << Difference(byMouse, byKeyboard, width);
}

} // namespace
