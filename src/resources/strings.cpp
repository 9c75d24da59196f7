// The saver's string table: the names of the profile file, its sections and
// keys, the messages of the password dialogs and the help file.
#include "platform/platform.h"
#include "resources/resources.h"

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
};

void ResourcesInstallStrings() {
    PlatformSetStringTable(SaverStringTable, (int)(sizeof SaverStringTable / sizeof SaverStringTable[0]));
}
