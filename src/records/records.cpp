// The shared records themselves; records.h says who writes and reads each.
#include "records/records.h"

HINSTANCE SaverInstance;
HDC SaverDC;
HWND SaverDCWindow;
UINT HelpMessage;
SaverSettingsRecord SaverSettings;
SaverStringsRecord SaverStrings;
