// Dialog template 2003: the setup dialog, "Moiray Setup". Its procedure is
// the settings' SCREENSAVERCONFIGUREDIALOG, which the shell runs in setup
// mode. The controls stand in their order, which is also the order of Tab
// and of the groups; positions are dialog units.
//
// Keyboard access: as first laid out, no scroll bar and no effect button was
// a tab stop, so five settings and the effect could be reached by the mouse
// alone. Here the five scroll bars are tab stops (their arrow keys, Page Up,
// Page Down, Home and End move them), and the effect buttons are a group of
// their own, from "Ramp" to "Shifted", whose first button is a tab stop: Tab
// lands on the checked effect, the arrow keys move and check within the five
// in their order here. Order, ids and texts are unchanged.
#include "platform/dialogs/dialog_template.h"
#include "resources/resources.h"

static const DWORD Mirror = WS_BORDER | WS_DISABLED;
static const DWORD Bar = SBS_HORZ | WS_TABSTOP;

static const DialogItemTemplate SetupItems[] = {
    {IDC_RATE_MIRROR, "EDIT", 0, Mirror, 153, 32, 26, 12},
    {IDC_TYPE_MIRROR, "EDIT", 0, Mirror, 153, 48, 26, 12},
    {IDC_DELAY_MIRROR, "EDIT", 0, Mirror | ES_AUTOHSCROLL, 153, 64, 26, 12},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 239, 6, 46, 26},
    {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 239, 36, 46, 26},
    {IDC_RATE_BAR, "SCROLLBAR", 0, Bar, 71, 32, 78, 12},
    {IDC_TYPE_BAR, "SCROLLBAR", 0, Bar, 71, 48, 78, 12},
    {IDC_DELAY_BAR, "SCROLLBAR", 0, Bar, 71, 64, 78, 12},
    {-1, "BUTTON", "Control Settings", BS_GROUPBOX, 4, 2, 180, 96},
    {-1, "BUTTON", "Password Options", BS_GROUPBOX, 188, 136, 97, 47},
    {IDC_SETPASSWORD, "BUTTON", "&Set Password...", BS_PUSHBUTTON | WS_TABSTOP, 193, 163, 86, 15},
    {IDC_PWPROTECTED, "BUTTON", "&Password Protected", BS_AUTOCHECKBOX | WS_TABSTOP, 195, 145, 77, 16},
    {IDC_WAVES_MIRROR, "EDIT", 0, Mirror, 153, 16, 26, 12},
    {IDC_WAVES_BAR, "SCROLLBAR", 0, Bar, 71, 16, 78, 12},
    {IDC_TWEAK_MIRROR, "EDIT", 0, Mirror | ES_AUTOHSCROLL, 153, 80, 26, 12},
    {IDC_TWEAK_BAR, "SCROLLBAR", 0, Bar, 71, 80, 78, 12},
    {-1, "BUTTON", "Effects", BS_GROUPBOX, 188, 2, 48, 130},
    {IDC_RAMP, "BUTTON", "Ramp", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 194, 15, 40, 16},
    {IDC_FADE, "BUTTON", "Fade", BS_AUTORADIOBUTTON, 194, 34, 40, 16},
    {IDC_RANDOM, "BUTTON", "Random", BS_AUTORADIOBUTTON, 194, 91, 40, 16},
    {IDC_SMOOTH, "BUTTON", "Smooth", BS_AUTORADIOBUTTON, 194, 53, 40, 16},
    {IDC_COARSE, "BUTTON", "Coarse", BS_AUTORADIOBUTTON, 194, 72, 40, 16},
    {IDC_SHIFTED, "BUTTON", "Shifted", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 194, 110, 38, 13},
    {IDC_PRESETS, "COMBOBOX", 0, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 9, 111, 170, 132},
    {-1, "BUTTON", "Save/Restore Control Settings", BS_GROUPBOX, 4, 98, 180, 49},
    {IDC_SAVEPRESET, "BUTTON", "Save Selection", BS_PUSHBUTTON | WS_TABSTOP, 9, 129, 84, 12},
    {IDC_VIDEOMODE, "EDIT", 0, ES_MULTILINE | ES_READONLY | WS_BORDER, 3, 152, 180, 31},
    {IDC_DELETEPRESET, "BUTTON", "Delete Selection", BS_PUSHBUTTON | WS_TABSTOP, 96, 129, 84, 12},
    {-1, "STATIC", "Number of Waves", SS_RIGHT, 9, 17, 58, 12},
    {-1, "STATIC", "Animation Rate", SS_RIGHT, 9, 33, 58, 12},
    {-1, "STATIC", "Moiray Type", SS_RIGHT, 9, 49, 58, 12},
    {-1, "STATIC", "Image Duration", SS_RIGHT | WS_GROUP, 9, 65, 58, 12},
    {-1, "STATIC", "Palette Duration", SS_RIGHT | WS_GROUP, 9, 81, 58, 12},
};

const DialogTemplate SetupDialogTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 34, 32, 289, 187, "Moiray Setup", "Helv", 8, SetupItems,
    (INT)(sizeof SetupItems / sizeof SetupItems[0]),
};
