// --dialog NAME: the virtual screen with one of the saver's dialogs as it
// first appears, over the saver's black first frame, or with --at MS over
// what the saver shows then. The run starts the saver as usual; at the start
// time, before the first timer draws a row (or at the --at time), the dialog
// is opened over the saver window through its own procedure. Once
// WM_INITDIALOG has run and the dialog has painted (the headless clock has
// not moved), the screen is written and the dialog ended.

#include "password/password.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render_tool.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/shell.h"

// The dialogs by name: the template number and the procedure. A procedure
// of 0 is one whose dialog is still to be written.
static const ToolDialog ToolDialogTable[] = {
    {"setup", DLG_SETUP, SCREENSAVERCONFIGUREDIALOG},
    {"unlock", DLG_GETPASSWORD, DLGGETPASSWORD},
    {"notice", DLG_INVALIDPASSWORD, DLGINVALIDPASSWORD},
    {"change-password", DLG_CHANGEPASSWORD, DLGCHANGEPASSWORD},
};

const ToolDialog* ToolFindDialog(const char* name) {
    for (const ToolDialog& d : ToolDialogTable)
        if (lstrcmpi(d.name, name) == 0) return &d;
    return 0;
}

std::string ToolDialogNames() {
    std::string out;
    int count = (int)(sizeof ToolDialogTable / sizeof ToolDialogTable[0]);
    for (int i = 0; i < count; i++) {
        if (i > 0) out += i + 1 == count ? " and " : ", ";
        out += ToolDialogTable[i].name;
    }
    return out;
}

int ToolDialogBuilt(const ToolDialog* dialog) {
    ResourcesInstall();
    return dialog->proc != 0 && PlatformFindDialog(MAKEINTRESOURCE(dialog->templateId)) != 0;
}

static const ToolDialog* Shown; // the dialog of this run
static int ShotWritten;         // 1 once its picture is written
static int ShotFailed;          // writing it failed (the message is out)

static void ShotCallback(void* data) {
    HWND dialog = (HWND)(uintptr_t)data;
    // the one picture of the run: a "%d" in its name is 1, as for a snapshot
    if (!ToolWritePng(ToolSnapshotName(ToolOptions.png, 1))) ShotFailed = 1;
    ShotWritten = 1;
    EndDialog(dialog, 0);
}

// The dialog's own procedure, and the picture once its first paint is done.
static BOOL ShotProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    BOOL result = Shown->proc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) HeadlessAt(HeadlessClock(), ShotCallback, (void*)(uintptr_t)dialog);
    return result;
}

int ToolDialogShot(HINSTANCE instance, const ToolDialog* dialog) {
    Shown = dialog;
    ShotWritten = ShotFailed = 0;
    // As in a close attempt, the saver window lets the dialog over it take
    // the activation, so the picture shows the dialog active as a user sees it.
    INT pending = ClosePending;
    ClosePending = 1;
    INT result = DialogBox(instance, MAKEINTRESOURCE(dialog->templateId), SaverWindow, ShotProc);
    ClosePending = pending;
    if (result == -1 && !ShotWritten) {
        ToolError("the %s dialog could not be opened", dialog->name);
        return 0;
    }
    if (!ShotWritten) {
        ToolError("the %s dialog ended before it was drawn", dialog->name);
        return 0;
    }
    return !ShotFailed;
}
