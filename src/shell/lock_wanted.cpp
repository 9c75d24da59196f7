// Whether the saver would lock, asked by main before a back end that can
// give no real lock starts (Wayland without a session lock, Xwayland): the
// protection flag and the stored password, read as a close attempt reads
// them.
#include "password/password.h"
#include "platform/win16.h"
#include "resources/resources.h"
#include "shell/shell.h"

INT SaverWouldLock() {
    // the names the lock reads, from the string table (ResourcesInstall)
    LoadString(0, IDS_PWPROTECTED, SaverStrings.pwProtectedKey, sizeof SaverStrings.pwProtectedKey);
    LoadString(0, IDS_INIFILE, SaverStrings.fileName, sizeof SaverStrings.fileName);
    LoadString(0, IDS_PWSECTION, SaverStrings.passwordSection, sizeof SaverStrings.passwordSection);
    LoadString(0, IDS_PWKEY, SaverStrings.passwordKey, sizeof SaverStrings.passwordKey);
    LoadString(0, IDS_SECTION, SaverStrings.sectionName, sizeof SaverStrings.sectionName);
    ArmLock();
    INT armed = LockArmed;
    LockArmed = 0; // the saver arms it again as it starts
    return armed;
}
