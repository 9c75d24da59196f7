// The standard control classes, registered from one table when the window
// system starts, and the notification a control sends its dialog.
#include "platform/dialogs/dialogs_internal.h"

// One row per control class. A class keeps its per-window state in extra
// window bytes of its own (extra) or in its file's records; its procedure
// paints the whole control itself, so the classes have no background brush.
struct ControlClass {
    LPCSTR name;
    WNDPROC proc;
    UINT style; // CS_*
    INT extra;  // cbWndExtra
};

static const ControlClass ControlClasses[] = {
    {"STATIC", StaticProc, 0, StaticExtraBytes},
    {"BUTTON", ButtonProc, CS_DBLCLKS, ButtonExtraBytes},
    {"EDIT", EditProc, CS_DBLCLKS, 0},
    {"SCROLLBAR", ScrollBarProc, 0, 0},
    {"COMBOBOX", ComboBoxProc, 0, 0},
    // CS_SAVEBITS counts only for a pop-up: the drop-down list of a combo box
    {"LISTBOX", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, 0},
};

int DialogClassesRegister(HINSTANCE instance) {
    int ok = 1;
    for (const ControlClass& c : ControlClasses) {
        WNDCLASS wc = {};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc;
        wc.cbWndExtra = c.extra;
        wc.hInstance = instance;
        wc.lpszClassName = c.name;
        if (!RegisterClass(&wc)) ok = 0;
    }
    if (!DialogWindowClassRegister(instance)) ok = 0;
    return ok;
}

void ControlNotify(HWND control, WORD notification) {
    HWND parent = GetParent(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, GetWindowWord(control, GWW_ID), MAKELPARAM(control, notification));
}
