// The setup dialog's procedure, run from template 2003 in setup mode.
//
// The controls (scroll bars, mirrors, effect buttons, presets, password
// options) come with the setup dialog itself; until then the procedure loads
// the settings when the dialog opens and ends the dialog on OK or Cancel.
#include "settings/settings.h"

enum : WPARAM { SetupOk = 1, SetupCancel = 2 };

BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: LoadSettings(); return 1;
    case WM_COMMAND:
        switch (wParam) {
        case SetupOk:
        case SetupCancel: EndDialog(dialog, wParam); return 1;
        }
        return 0;
    }
    return 0;
}
