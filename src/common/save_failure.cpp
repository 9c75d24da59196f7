// The message of a failed write of control.ini: the caller's text with the
// reason, from the platform's record of the last profile write.
#include <cstdio>

#include "common/records.h"
#include "common/save_failure.h"
#include "platform/platform.h"
#include "resources/resources.h"

// The reason's string for each failure the platform tells apart.
static const struct {
    int failure;
    UINT text;
} FailureTexts[] = {
    {PROFILE_WRITE_NO_ROOM, IDS_WRITE_NOROOM},
    {PROFILE_WRITE_DENIED, IDS_WRITE_DENIED},
    {PROFILE_WRITE_LOCKED, IDS_WRITE_LOCKED},
};

void SayNotSaved(HWND owner, UINT message) {
    char format[512], reason[256], text[768];
    UINT reasonId = IDS_WRITE_FAILED;
    int failure = PlatformProfileWriteFailure();
    for (const auto& f : FailureTexts)
        if (f.failure == failure) reasonId = f.text;
    if (LoadString(SaverInstance, message, format, sizeof format) <= 0) format[0] = 0;
    if (LoadString(SaverInstance, reasonId, reason, sizeof reason) <= 0) reason[0] = 0;
    char folder[200];
    snprintf(folder, sizeof folder, "%s", PlatformWindowsDirectory());
    char reasonText[512];
    snprintf(reasonText, sizeof reasonText, reason, folder);
    snprintf(text, sizeof text, format, reasonText);
    char caption[128];
    if (GetWindowText(owner, caption, sizeof caption) <= 0) caption[0] = 0;
    MessageBox(owner, text, caption, MB_ICONEXCLAMATION | MB_OK);
}
