// The shared records themselves; records.h says who writes and reads each.
#include "common/records.h"

HINSTANCE SaverInstance;
HDC SaverDC;
HWND SaverDCWindow;
UINT HelpMessage;
SaverSettingsRecord SaverSettings;
SaverStringsRecord SaverStrings;
