// The saver's entry: the command line chooses saver or setup mode; around
// both, the pen extensions and the help-key hook.
#include <cstdio>

#include "password/password.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/shell.h"

HWND SaverWindow;

typedef void (*PenRegisterProc)(WORD services, BOOL on);
static PenRegisterProc RegisterPen; // the pen extensions' RegisterPenApp, when offered

static const char SaverClassName[] = "WindowsScreenSaverClass";

enum CommandMode { ModeSaver, ModeSetupOwned, ModeSetupUnowned };

// The whole text is compared with each form, ignoring case.
static CommandMode ChooseMode(LPCSTR commandLine) {
    static const char* const saverForms[] = {"/s", "-s", "s"};
    static const char* const setupForms[] = {"/c", "-c", "c"};
    LPCSTR text = commandLine ? commandLine : "";
    for (const char* form : saverForms)
        if (lstrcmpi(text, form) == 0) return ModeSaver;
    for (const char* form : setupForms)
        if (lstrcmpi(text, form) == 0) return ModeSetupOwned;
    return ModeSetupUnowned;
}

INT SaverMain(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, INT show) {
    SaverInstance = instance;
    ResourcesInstall();

    HINSTANCE penModule = (HINSTANCE)GetSystemMetrics(SM_PENWINDOWS);
    if (penModule != 0) {
        RegisterPen = reinterpret_cast<PenRegisterProc>(GetProcAddress(penModule, "RegisterPenApp"));
        if (RegisterPen != 0) RegisterPen(1, 1);
    }

    HelpHookInstall(instance);

    INT exitCode = 0;
    switch (ChooseMode(commandLine)) {
    case ModeSaver: {
        INT made = CreateSaverWindow(instance, previous);
        if (made < 0) exitCode = 1; // a lock that could not ask for its password
        if (made > 0) {
            MSG msg = {};
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            exitCode = (INT)msg.wParam;
        }
        break;
    }
    case ModeSetupOwned: exitCode = RunSetupDialog(instance, 1); break;
    case ModeSetupUnowned: exitCode = RunSetupDialog(instance, 0); break;
    }

    if (RegisterPen != 0) RegisterPen(1, 0);
    HelpHookRemove();
    return exitCode;
}

INT CreateSaverWindow(HINSTANCE instance, HINSTANCE previous) {
    if (previous != 0) return 0; // one saver window at a time

    WNDCLASS wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = SCREENSAVERPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = 0;
    wc.hCursor = 0;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = 0;
    wc.lpszClassName = SaverClassName;
    if (!RegisterClass(&wc)) return 0;

    // Input can close the window before its first erase-background has loaded
    // the settings, and the close attempt asks for the password when
    // protection is on: the names the check reads (the flag's, and the
    // stored password's that the prompt reads) must be in place first.
    SaverStrings.pwProtectedKey[0] = 0;
    SaverStrings.fileName[0] = 0;
    SaverStrings.passwordSection[0] = 0;
    SaverStrings.passwordKey[0] = 0;
    LoadString(instance, IDS_PWPROTECTED, SaverStrings.pwProtectedKey, sizeof SaverStrings.pwProtectedKey);
    LoadString(instance, IDS_INIFILE, SaverStrings.fileName, sizeof SaverStrings.fileName);
    LoadString(instance, IDS_PWSECTION, SaverStrings.passwordSection, sizeof SaverStrings.passwordSection);
    LoadString(instance, IDS_PWKEY, SaverStrings.passwordKey, sizeof SaverStrings.passwordKey);
    LoadString(instance, IDS_SECTION, SaverStrings.sectionName, sizeof SaverStrings.sectionName);
    // A saver that starts locked stays locked, whatever becomes of control.ini.
    UnlockRunStart();
    ArmLock();
    // A lock that could not ask for the password would never open: such a
    // saver does not start, before it has a window or a grab, and a session
    // lock that the back end took as the platform started (Wayland's
    // ext-session-lock, with nothing shown yet but black) is let go again,
    // so that the saver ends having locked nothing.
    if (!PromptReady()) {
        PlatformUnlockSession();
        return -1;
    }

    INT width = GetSystemMetrics(SM_CXSCREEN);
    INT height = GetSystemMetrics(SM_CYSCREEN);
    SaverWindow = CreateWindowEx(WS_EX_TOPMOST, SaverClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0,
                                 instance, 0);
    return SaverWindow != 0 ? 1 : 0;
}

INT RunSetupDialog(HINSTANCE instance, INT owned) {
    FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(&SCREENSAVERCONFIGUREDIALOG), instance);
    if (proc == 0) return 0;
    HWND owner = owned ? GetActiveWindow() : 0;
    // The dialog's own result is not used: setup ends with 1 for OK and
    // Cancel alike. A dialog that could not be made (no font for it, say)
    // is said on stderr, since nothing shows on the screen.
    if (DialogBox(instance, MAKEINTRESOURCE(DLG_SETUP), owner, reinterpret_cast<DLGPROC>(proc)) == -1) {
        char why[160];
        if (PlatformDialogCanShow(MAKEINTRESOURCE(DLG_SETUP), why, sizeof why))
            snprintf(why, sizeof why, "its window could not be made");
        fprintf(stderr, "moiray: the setup dialog cannot be shown (%s)\n", why);
    }
    FreeProcInstance(proc);
    return 1;
}
