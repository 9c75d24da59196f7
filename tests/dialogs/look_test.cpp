// The test template's dialog as a person sees it, at 96 and at 192 DPI:
// written to /tmp/moiray-dialog-96.png and /tmp/moiray-dialog-192.png, and
// checked for the classic shapes and for keeping its size to the eye.
#include <cstdlib>
#include <string>

#include "dialogs/dialog_fixture.h"
#include "platform/user/user_internal.h"

namespace {

class DialogLook : public DialogTest {
protected:
    void TearDown() override {
        unsetenv("MOIRAY_DPI");
        DialogTest::TearDown();
    }
};

struct Shot {
    RECT window, client, ok, cancel;
    uint32_t caption, frame, okOutline, okFace, help;
};

Shot OpenAndShoot(DialogLook* t, int dpi) {
    static Shot shot;
    shot = Shot{};
    t->At(10, [dpi] {
        HWND d = Seen().dialog;
        GetWindowRect(d, &shot.window);
        shot.client = shot.window;
        GetWindowRect(GetDlgItem(d, IDOK), &shot.ok);
        GetWindowRect(GetDlgItem(d, IDCANCEL), &shot.cancel);
        shot.caption = DisplayPixel((INT)(shot.window.right - 20), (INT)(shot.window.top + dpi / 12));
        shot.frame =
            DisplayPixel((INT)(shot.window.left + dpi / 48), (INT)((shot.window.top + shot.window.bottom) / 2));
        shot.okOutline = DisplayPixel((INT)((shot.ok.left + shot.ok.right) / 2), shot.ok.top);
        shot.okFace = DisplayPixel((INT)(shot.ok.left + (shot.ok.right - shot.ok.left) / 5),
                                   (INT)((shot.ok.top + shot.ok.bottom) / 2));
        RECT help;
        GetWindowRect(GetDlgItem(d, IdHelp), &help);
        shot.help = 0;
        // the disabled Help's text is grey: look for a grey pixel in its middle row band
        for (INT y = help.top; y < help.bottom; y++)
            for (INT x = help.left + 6; x < help.right - 6; x++)
                if (DisplayPixel(x, y) == 0x808080u && y > help.top + 4 && y < help.bottom - 5) shot.help = 0x808080u;
        std::string path = "/tmp/moiray-dialog-" + std::to_string(dpi) + ".png";
        DisplayWritePng(path.c_str());
        EndDialog(d, 0);
    });
    t->Open();
    return shot;
}

TEST_F(DialogLook, TheTemplateDialogAt96And192Dpi) {
    setenv("MOIRAY_DPI", "96", 1);
    StartPlatform(640, 480, DISPLAY_MODE_8);
    Shot small = OpenAndShoot(this, 96);
    setenv("MOIRAY_DPI", "192", 1);
    StartPlatform(1280, 960, DISPLAY_MODE_8);
    Shot large = OpenAndShoot(this, 192);
    for (const Shot* s : {&small, &large}) {
        EXPECT_EQ(s->caption, 0x000080u) << "an active navy caption";
        EXPECT_EQ(s->frame, 0x000080u) << "the modal frame takes the caption's colour";
        EXPECT_EQ(s->okOutline, 0x000000u);
        EXPECT_EQ(s->okFace, 0xC0C0C0u);
        EXPECT_EQ(s->help, 0x808080u) << "disabled text is grey";
    }
    // the frame and caption grow with the density
    INT border, caption;
    WindowFrame(WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, &border, &caption);
    EXPECT_EQ(border, 8);
    EXPECT_EQ(caption, 36);
    // twice the DPI, about twice the size: the dialog keeps its size to the
    // eye (within a tenth: the font's pixel sizes and base units are whole
    // numbers at either density)
    INT w96 = small.window.right - small.window.left, w192 = large.window.right - large.window.left;
    INT h96 = small.window.bottom - small.window.top, h192 = large.window.bottom - large.window.top;
    EXPECT_NEAR(w192, 2 * w96, w96 / 5);
    EXPECT_NEAR(h192, 2 * h96, h96 / 5);
    INT ok96 = small.ok.right - small.ok.left, ok192 = large.ok.right - large.ok.left;
    EXPECT_NEAR(ok192, 2 * ok96, ok96 / 5);
}

} // namespace
