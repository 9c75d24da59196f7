// Setup mode on a back end whose window can host a dialog (as the SDL back
// end's ordinary window does): the setup dialog becomes that window's
// content, without a frame or caption of its own, the screen takes its size,
// and what opens over it stays inside.
#include <string>
#include <vector>

#include "platform/display.h"
#include "settings/setup_fixture.h"

namespace {

struct HostCall {
    INT width, height;
    std::string title;
};
std::vector<HostCall> g_hostCalls;
int g_hostAnswer = 1;

int RecordHost(INT width, INT height, const char* title) {
    g_hostCalls.push_back({width, height, title});
    return g_hostAnswer;
}

class SetupWindow : public SetupDialogTest {
protected:
    // The headless back end with the hostWindow hook of a windowed one.
    void StartHosting(int answer) {
        static Backend hosting;
        hosting = *HeadlessBackend();
        hosting.hostWindow = RecordHost;
        g_hostCalls.clear();
        g_hostAnswer = answer;
        StartPlatform(640, 480, DISPLAY_MODE_8, &hosting);
        Prepare();
    }
    // The client size the template gives at this screen's base units.
    static void ClientSize(INT* width, INT* height) {
        RECT r = {0, 0, 289, 187};
        MapDialogRect(Dialog(), &r);
        *width = r.right;
        *height = r.bottom;
    }
};

TEST_F(SetupWindow, TheDialogIsTheHostWindowsContent) {
    StartHosting(1);
    At(10, [] {
        INT width, height;
        ClientSize(&width, &height);
        ASSERT_EQ(g_hostCalls.size(), 1u);
        EXPECT_EQ(g_hostCalls[0].width, width);
        EXPECT_EQ(g_hostCalls[0].height, height);
        EXPECT_EQ(g_hostCalls[0].title, "Moiray Setup");
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width) << "the screen is the window";
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
        EXPECT_EQ(DisplayGet()->width, width);
        EXPECT_EQ(DisplayGet()->height, height);
        RECT r;
        GetWindowRect(Dialog(), &r);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, width) << "no frame";
        EXPECT_EQ(r.bottom, height) << "no caption";
        EXPECT_EQ(GetWindowLong(Dialog(), GWL_STYLE) & WS_CAPTION, 0);
        char text[32];
        GetWindowText(Dialog(), text, sizeof text);
        EXPECT_STREQ(text, "Moiray Setup") << "the caption is the window's title";
        // the dialog's face up to the screen's edges: the "Control Settings"
        // group box's frame, not a caption bar, near the top left
        EXPECT_EQ(DisplayPixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "white dialog face, no navy caption";
        int navy = 0;
        for (INT y = 0; y < height; y++)
            for (INT x = 0; x < width; x++) navy += (DisplayPixel(x, y) & 0xFFFFFF) == 0x000080;
        EXPECT_EQ(navy, 0) << "nothing of a caption is drawn";
        EXPECT_EQ(FocusId(), IDOK);
        EXPECT_EQ(DisplayWritePng("/tmp/moiray-setup-hosted.png"), 1);
    });
    // a message box over the dialog opens inside the window
    At(20, [] { MessageBox(Dialog(), "A message of the setup dialog, long enough to wrap.", "Moiray", MB_OK); });
    At(25, [] {
        HWND box = GetActiveWindow();
        ASSERT_NE(box, Dialog());
        RECT r;
        GetWindowRect(box, &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(r.bottom, GetSystemMetrics(SM_CYSCREEN));
        EXPECT_EQ(g_hostCalls.size(), 1u) << "only the setup dialog is hosted";
        EXPECT_EQ(DisplayWritePng("/tmp/moiray-setup-hosted-message.png"), 1);
    });
    Press(30, VK_RETURN); // the message box's OK
    At(40, [] { Command(IDOK); });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(ProfileLines().size(), 9u);
}

// The change-password dialog, owned by the setup dialog, opens inside the
// window too.
TEST_F(SetupWindow, TheChangePasswordDialogOpensInsideTheWindow) {
    StartHosting(1);
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\nPWProtected=1\n");
    ClickControl(10, IDC_SETPASSWORD);
    At(20, [] {
        HWND change = GetActiveWindow();
        ASSERT_EQ(GetWindow(change, GW_OWNER), Dialog());
        RECT r;
        GetWindowRect(change, &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(r.bottom, GetSystemMetrics(SM_CYSCREEN));
        EXPECT_NE(GetWindowLong(change, GWL_STYLE) & WS_CAPTION, 0) << "it keeps its own caption";
        EXPECT_EQ(g_hostCalls.size(), 1u);
        EXPECT_EQ(DisplayWritePng("/tmp/moiray-setup-hosted-change.png"), 1);
    });
    Press(30, VK_ESCAPE);
    At(40, [] {
        EXPECT_EQ(FocusId(), IDOK);
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

// A back end that will not host keeps the dialog as it is drawn elsewhere:
// its frame and caption, at its place, on the whole screen.
TEST_F(SetupWindow, ARefusedHostKeepsTheFrameAndTheScreen) {
    StartHosting(0);
    At(10, [] {
        INT width, height;
        ClientSize(&width, &height);
        EXPECT_EQ(g_hostCalls.size(), 1u);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
        EXPECT_EQ(DisplayGet()->height, 480);
        RECT r;
        GetWindowRect(Dialog(), &r);
        EXPECT_GT(r.right - r.left, width);
        EXPECT_GT(r.bottom - r.top, height + 10) << "with a caption";
        EXPECT_NE(GetWindowLong(Dialog(), GWL_STYLE) & WS_CAPTION, 0);
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

// Only a dialog that is the program's one window is hosted: not one with an
// owner, nor one made beside another top-level window.
TEST_F(SetupWindow, ADialogBesideAnotherWindowIsNotHosted) {
    StartHosting(1);
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "Other";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND other = CreateWindow("Other", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, instance, 0);
    ASSERT_TRUE(other);
    At(10, [] {
        EXPECT_TRUE(g_hostCalls.empty());
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
        Command(IDCANCEL);
    });
    EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(DLG_SETUP), other, RecordingSetupProc), 0);
    At(HeadlessClock() + 10, [] {
        EXPECT_TRUE(g_hostCalls.empty()) << "another unowned window stands on the screen";
        Command(IDCANCEL);
    });
    EXPECT_EQ(Run(), 0);
}

} // namespace
