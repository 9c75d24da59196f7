// The saver's own resources: the string table and the dialog
// templates, handed to the platform at program start.
#pragma once

#include "platform/win16.h"

enum : UINT {
    IDS_PWPROTECTED = 1000,
    IDS_INIFILE = 1001,
    IDS_PWSECTION = 1002,
    IDS_PWKEY = 1003,
    IDS_MISMATCH = 1004,
    IDS_CHANGECAPTION = 1005,
    IDS_WRONGOLD = 1006,
    IDS_SECTION = 1007,
    IDS_NOHELPMEMORY = 1008,
    IDS_HELPFILE = 1009,
    // a write of control.ini that failed (common/save_failure.cpp), and why
    IDS_SETTINGSNOTSAVED = 1010,
    IDS_PASSWORDNOTSAVED = 1011,
    IDS_PRESETSNOTSAVED = 1012,
    IDS_WRITE_NOROOM = 1013,
    IDS_WRITE_DENIED = 1014,
    IDS_WRITE_LOCKED = 1015,
    IDS_WRITE_FAILED = 1016,
    // more saved presets than the preset box holds
    IDS_PRESETSFULL = 1017,
};

enum : UINT { DLG_CHANGEPASSWORD = 2000, DLG_GETPASSWORD = 2001, DLG_SETUP = 2003, DLG_INVALIDPASSWORD = 110 };

// Controls of the setup dialog (template 2003) that the settings table names:
// each numeric setting's scroll bar and the disabled edit box that mirrors it.
enum : UINT {
    IDC_RATE_MIRROR = 102,
    IDC_TYPE_MIRROR = 103,
    IDC_WAVES_MIRROR = 104,
    IDC_DELAY_MIRROR = 1005,
    IDC_TWEAK_MIRROR = 1006,
    IDC_RATE_BAR = 1007,
    IDC_TYPE_BAR = 1008,
    IDC_DELAY_BAR = 1009,
    IDC_WAVES_BAR = 1010,
    IDC_TWEAK_BAR = 1011,
};

// The setup dialog's other controls that its procedure and the presets reach.
enum : UINT {
    IDC_PWPROTECTED = 108,
    IDC_SETPASSWORD = 109,
    IDC_RAMP = 1012,
    IDC_FADE = 1013,
    IDC_RANDOM = 1014,
    IDC_SMOOTH = 1016,
    IDC_COARSE = 1017,
    IDC_SHIFTED = 1018,
    IDC_PRESETS = 1019,
    IDC_SAVEPRESET = 1021,
    IDC_VIDEOMODE = 1022,
    IDC_DELETEPRESET = 1023,
};

// Controls of the unlock prompt (2001), the wrong-password notice (110) and
// the change-password dialog (2000).
enum : UINT {
    IDC_OLDPASSWORD_LABEL = 100,
    IDC_NEWPASSWORD_LABEL = 101,
    IDC_RETYPEPASSWORD_LABEL = 102,
    IDC_PASSWORD_LABEL = 103,
    IDC_OLDPASSWORD = 104,
    IDC_NEWPASSWORD = 105,
    IDC_RETYPEPASSWORD = 106,
    IDC_PASSWORD = 107,
    IDC_PASSWORD_ICON = 108,
    IDC_PASSWORD_HELP = 109,
};

// The dialog templates, each a constant table of its own file here, which
// ResourcesInstall registers under its number.
struct DialogTemplate;
extern const DialogTemplate SetupDialogTemplate;     // 2003, setup_template.cpp
extern const DialogTemplate GetPasswordTemplate;     // 2001, password_templates.cpp
extern const DialogTemplate InvalidPasswordTemplate; // 110, password_templates.cpp
extern const DialogTemplate ChangePasswordTemplate;  // 2000, password_templates.cpp

// Register the string table and the dialog templates with the platform.
// Called by main before SaverMain (and again by SaverMain as its first
// step), by moiray-render and by the tests; registering again replaces.
void ResourcesInstall();
// The string table alone (strings.cpp), a step of ResourcesInstall.
void ResourcesInstallStrings();
