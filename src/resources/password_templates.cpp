// Dialog templates of the password lock: 2001, the unlock prompt that
// AskPassword runs over the saver; 110, the wrong-password notice that the
// prompt runs over itself; 2000, the change-password dialog that the setup
// dialog's "&Set Password..." runs. Their procedures are DLGGETPASSWORD,
// DLGINVALIDPASSWORD and DLGCHANGEPASSWORD (password/password.h). The
// controls stand in their order, which is also the order of Tab; positions
// are dialog units. The prompt and the notice replace their captions with
// the saver's name when they open.
#include "platform/dialogs/dialog_template.h"
#include "resources/resources.h"

static const DWORD PasswordDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// A box for a password: masked, framed, a tab stop. The scrolling keeps a
// password of the full 20 characters within the box whatever the font.
static const DWORD PasswordBox = ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

static const DialogItemTemplate GetPasswordItems[] = {
    {-1, "STATIC",
     "The screen saver you are using is password protected.  You must type in the screen saver password to turn off "
     "the screen saver.",
     SS_LEFT, 31, 3, 140, 40},
    {IDC_PASSWORD_LABEL, "STATIC", "Password:", SS_LEFT, 31, 45, 40, 14},
    {IDC_PASSWORD, "EDIT", "", PasswordBox, 71, 45, 80, 14},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 31, 66, 40, 14},
    {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 111, 66, 40, 14},
    {IDC_PASSWORD_ICON, "STATIC", "", SS_ICON, 3, 3, 32, 32},
};

const DialogTemplate GetPasswordTemplate = {
    PasswordDialogStyle,
    250,
    175,
    170,
    96,
    "<name of screensaver>",
    "MS Sans Serif",
    8,
    GetPasswordItems,
    (INT)(sizeof GetPasswordItems / sizeof GetPasswordItems[0]),
};

static const DialogItemTemplate InvalidPasswordItems[] = {
    {IDC_PASSWORD_ICON, "STATIC", "", SS_ICON, 3, 3, 0, 0},
    {-1, "STATIC", "Incorrect password;\n\nCheck your screen saver password and try again.", SS_LEFT, 40, 3, 130, 40},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 50, 40, 14},
};

const DialogTemplate InvalidPasswordTemplate = {
    PasswordDialogStyle,
    8,
    16,
    174,
    79,
    "<name of screen saver>",
    "MS Sans Serif",
    8,
    InvalidPasswordItems,
    (INT)(sizeof InvalidPasswordItems / sizeof InvalidPasswordItems[0]),
};

static const DialogItemTemplate ChangePasswordItems[] = {
    {IDC_OLDPASSWORD_LABEL, "STATIC", "&Old Password:", SS_LEFT, 4, 3, 80, 14},
    {IDC_OLDPASSWORD, "EDIT", "", PasswordBox, 84, 3, 80, 14},
    {IDC_NEWPASSWORD_LABEL, "STATIC", "&New Password:", SS_LEFT, 4, 21, 80, 14},
    {IDC_NEWPASSWORD, "EDIT", "", PasswordBox, 84, 21, 80, 14},
    {IDC_RETYPEPASSWORD_LABEL, "STATIC", "&Retype New Password:", SS_LEFT, 4, 39, 80, 14},
    {IDC_RETYPEPASSWORD, "EDIT", "", PasswordBox, 84, 39, 80, 14},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 59, 40, 14},
    {IDC_PASSWORD_HELP, "BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 64, 59, 40, 14},
    {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 124, 59, 40, 14},
};

const DialogTemplate ChangePasswordTemplate = {
    PasswordDialogStyle,
    8,
    16,
    174,
    79,
    "Change Password",
    "MS Sans Serif",
    8,
    ChangePasswordItems,
    (INT)(sizeof ChangePasswordItems / sizeof ChangePasswordItems[0]),
};
