// For the window tests: store a password in control.ini of $MOIRAY_WINDIR
// as the change-password dialog's OK stores it, and switch protection on.
//   x11_store_password PASSWORD
// Exit code 0 when stored, 1 when not, 2 for a wrong command line.
#include <cstdio>

#include "password/password.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: x11_store_password PASSWORD\n");
        return 2;
    }
    PlatformConfig config = {};
    HINSTANCE instance = PlatformInit(&config); // the headless back end
    if (!instance) return 1;
    SaverInstance = instance;
    ResourcesInstall();
    LoadSettings();
    int stored = StorePassword(argv[1]);
    WritePrivateProfileString(SaverStrings.sectionName, SaverStrings.pwProtectedKey, "1", SaverStrings.fileName);
    PlatformShutdown();
    return stored ? 0 : 1;
}
