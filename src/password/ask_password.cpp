// The password check that the saver's close attempt makes.
//
// The unlock prompt comes with the password work. Until it is here, a saver
// without protection may close, and a protected one never closes: without
// its prompt there is no way to give the password.
#include "common/records.h"
#include "common/setting_values.h"
#include "password/password.h"

INT AskPassword(HWND window) {
    // Read at every call, so that a change made by the setup dialog counts at
    // the next close attempt; any number but 0 is protection on, as
    // LoadSettings reads it.
    if (!ReadFlagValue(SaverStrings.sectionName, SaverStrings.pwProtectedKey, 0, SaverStrings.fileName)) return 1;
    return 0;
}
