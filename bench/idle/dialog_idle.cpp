// A dialog standing open on the real screen with the caret blinking in its
// edit box, for bench/dialog_cost.sh to measure what such a dialog costs:
//
//   bench_dialog_idle SECONDS
//
// Opens a small dialog (a label, an edit box with the focus, OK and Cancel)
// in an ordinary window of the SDL back end and ends it after SECONDS.
// Exit code 0 when the dialog ran its time, 1 when it could not be shown.
#include <cstdio>
#include <cstdlib>

#include "platform/dialogs/dialog_template.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"

static const DialogItemTemplate IdleItems[] = {
    {-1, "STATIC", "&Name:", SS_LEFT, 8, 10, 30, 10},
    {101, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 8, 100, 12},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 30, 30, 40, 14},
    {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 80, 30, 40, 14},
};

static const DialogTemplate IdleDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
    20,
    20,
    150,
    52,
    "Idle",
    "MS Sans Serif",
    8,
    IdleItems,
    (INT)(sizeof IdleItems / sizeof IdleItems[0]),
};

static UINT RunMs;

// The edit box is the first tab stop, so it takes the focus and its caret
// blinks; the end comes from a timer of the dialog.
static BOOL IdleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: SetTimer(dialog, 1, RunMs, 0); return TRUE;
    case WM_TIMER: EndDialog(dialog, IDOK); return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, (INT)wParam);
        return TRUE;
    }
    return FALSE;
}

int main(int argc, char** argv) {
    int seconds = argc > 1 ? atoi(argv[1]) : 10;
    if (seconds < 1 || seconds > 3600) {
        fprintf(stderr, "usage: bench_dialog_idle SECONDS (1 to 3600)\n");
        return 1;
    }
    RunMs = (UINT)(seconds > 60 ? 60000 : seconds * 1000);
    SdlSetWindowed(1);
    PlatformConfig config = {};
    config.backend = SdlBackend();
    HINSTANCE instance = PlatformInit(&config);
    if (!instance) {
        fprintf(stderr, "bench_dialog_idle: no display (%s)\n", SdlLastError());
        return 1;
    }
    PlatformRegisterDialog("IDLE", &IdleDialog);
    INT result = 0;
    // a timer period is 16-bit: longer runs are several dialogs in a row
    for (int left = seconds; left > 0 && result != -1; left -= 60) {
        RunMs = (UINT)(left > 60 ? 60000 : left * 1000);
        result = DialogBox(instance, "IDLE", 0, IdleProc);
    }
    PlatformShutdown();
    return result == -1 ? 1 : 0;
}
