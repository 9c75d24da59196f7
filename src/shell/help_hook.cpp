// The help key: F1 in any of the saver's dialogs becomes HelpMessage, posted
// to the dialog window, through a message-filter hook that lives for the
// whole run of SaverMain.
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/shell.h"

static HOOKPROC HookInstance; // callable instance of the hook procedure
static HOOKPROC NextHook;     // the hook installed before ours

void HelpHookInstall(HINSTANCE instance) {
    SaverStrings.sectionName[0] = 0;
    LoadString(instance, IDS_SECTION, SaverStrings.sectionName, sizeof SaverStrings.sectionName);
    HelpMessage = RegisterWindowMessage(SaverStrings.sectionName);
    if (HelpMessage == 0) return;
    FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(&HELPMESSAGEFILTERHOOKFUNCTION), instance);
    if (proc == 0) return;
    HookInstance = reinterpret_cast<HOOKPROC>(proc);
    NextHook = SetWindowsHook(WH_MSGFILTER, HookInstance);
}

void HelpHookRemove() {
    if (HelpMessage == 0 || HookInstance == 0) return;
    UnhookWindowsHook(WH_MSGFILTER, HookInstance);
    FreeProcInstance(reinterpret_cast<FARPROC>(HookInstance));
    HookInstance = 0;
    NextHook = 0;
}

LRESULT HELPMESSAGEFILTERHOOKFUNCTION(INT code, WPARAM wParam, LPARAM lParam) {
    if (code < 0) return DefHookProc(code, wParam, lParam, &NextHook);
    if (code > 0) return 0; // menus, scroll bars: not a dialog box
    const MSG* msg = static_cast<const MSG*>(FarPointerGet(lParam));
    // An F1 that names no window has no dialog to tell: it goes on unchanged.
    if (msg == 0 || msg->message != WM_KEYDOWN || msg->wParam != VK_F1 || msg->hwnd == 0 || !IsWindow(msg->hwnd))
        return DefHookProc(code, wParam, lParam, &NextHook);
    // From the focused control up to the dialog window that holds it.
    HWND target = msg->hwnd;
    while ((DWORD)GetWindowLong(target, GWL_STYLE) & WS_CHILD) {
        HWND parent = (HWND)GetWindowWord(target, GWW_HWNDPARENT);
        if (parent == 0) break;
        target = parent;
    }
    PostMessage(target, HelpMessage, 0, 0);
    return 1;
}
