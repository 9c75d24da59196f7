// The saver's string table: the names of the profile file, its sections and
// keys, the messages of the password dialogs and the help file.
#include "platform/platform.h"
#include "resources/resources.h"

// Pairs each IDS_ number with its text in one constant table, which a single function hands to the
// platform whole. Some texts are printf-style formats: the three "could not be" messages have one
// %s, where the lower-case IDS_WRITE_ sentences fit as the reason, and IDS_WRITE_DENIED has a %s
// of its own for the folder. A changed text must keep its placeholders in number, type and order.
static const StringResource SaverStringTable[] = {
    {IDS_PWPROTECTED, "PWProtected"},
    {IDS_INIFILE, "control.ini"},
    {IDS_PWSECTION, "ScreenSaver"},
    {IDS_PWKEY, "Password"},
    {IDS_MISMATCH, "The values for New Password and Retype New Password do not match.\n\nTry again."},
    {IDS_CHANGECAPTION, "Change Password"},
    {IDS_WRONGOLD,
     "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again."},
    {IDS_SECTION, "Screen Saver.Moiray"},
    {IDS_NOHELPMEMORY,
     "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, and then try "
     "again."},
    {IDS_HELPFILE, "control.hlp"},
    {IDS_SETTINGSNOTSAVED, "The settings could not be saved: %s\n\nThe settings saved before are unchanged. Correct "
                           "this and choose OK again, or choose Cancel."},
    {IDS_PASSWORDNOTSAVED, "The password could not be saved: %s\n\nThe password saved before is unchanged. Correct "
                           "this and choose OK again, or choose Cancel."},
    {IDS_PRESETSNOTSAVED, "The saved presets could not be changed: %s\n\nThe presets saved before are unchanged."},
    {IDS_WRITE_NOROOM, "there is no room left on the disk for control.ini."},
    {IDS_WRITE_DENIED, "control.ini or its folder %s may not be written."},
    {IDS_WRITE_LOCKED, "another program has kept control.ini locked for too long."},
    {IDS_WRITE_FAILED, "control.ini could not be written."},
    {IDS_PRESETSFULL, "Not every saved preset fits in the list: it shows %u of %u.\n\nThe others are kept in "
                      "control.ini as they are."},
};

// Keeps no state, so a repeated call passes the same rows; the table is static and outlives every
// call.
void ResourcesInstallStrings() {
    // The count comes from the array itself, so a new row needs no other change and no end row,
    // unlike SaverTemplates.
    PlatformSetStringTable(SaverStringTable, (int)(sizeof SaverStringTable / sizeof SaverStringTable[0]));
}
