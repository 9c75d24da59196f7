// The password check that the saver's close attempt makes.
//
// The unlock prompt comes with the password work. Until it is here, a saver
// without protection may close, and a protected one never closes: without
// its prompt there is no way to give the password.
#include "common/records.h"
#include "password/password.h"

INT AskPassword(HWND window) {
    // Read at every call, so that a change made by the setup dialog counts at
    // the next close attempt.
    UINT protectedFlag =
        GetPrivateProfileInt(SaverStrings.sectionName, SaverStrings.pwProtectedKey, 0, SaverStrings.fileName);
    if (protectedFlag == 0) return 1;
    return 0;
}
