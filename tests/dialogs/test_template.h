// A dialog template for the dialog tests, laid out like a small settings
// dialog: a check box, a group box of three automatic radio buttons, a
// label with a mnemonic before a check box without one, a push button, and
// OK (the default), Cancel and a disabled Help. Its tab stops, in order:
// Sound, the radio group (entered at its checked button), Long wait,
// Preview, OK, Cancel (Help is disabled).
//
// RegisterTestTemplate() registers it as MAKEINTRESOURCE(TestTemplateId)
// with the face and point size given (the tests use a face that does not
// exist as well).
#pragma once

#include "platform/dialogs/dialog_template.h"
#include "platform/platform.h"

enum : INT {
    TestTemplateId = 900,
    IdLabelName = 100,
    IdSound = 101,
    IdSpeedGroup = 102,
    IdSlow = 103,
    IdMedium = 104,
    IdFast = 105,
    IdDelayLabel = 106,
    IdLongWait = 107,
    IdPreview = 108,
    IdIcon = 109,
    IdHelp = 110,
};

inline const DialogItemTemplate TestTemplateItems[] = {
    {IdLabelName, "STATIC", "Settings of the &test", SS_LEFT, 8, 6, 110, 8},
    {IdSound, "BUTTON", "&Sound", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 8, 18, 80, 12},
    {IdSpeedGroup, "BUTTON", "Speed", BS_GROUPBOX | WS_GROUP, 8, 34, 100, 58},
    {IdSlow, "BUTTON", "S&low", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 14, 46, 80, 12},
    {IdMedium, "BUTTON", "&Medium", BS_AUTORADIOBUTTON, 14, 60, 80, 12},
    {IdFast, "BUTTON", "&Fast", BS_AUTORADIOBUTTON, 14, 74, 80, 12},
    {IdDelayLabel, "STATIC", "&Delay:", SS_LEFT | WS_GROUP, 120, 36, 60, 8},
    {IdLongWait, "BUTTON", "Long wait", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 120, 48, 70, 12},
    {IdPreview, "BUTTON", "&Preview", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 120, 66, 50, 14},
    {IdIcon, "STATIC", IDI_EXCLAMATION, SS_ICON, 190, 6, 0, 0},
    {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 36, 104, 46, 14},
    {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 90, 104, 46, 14},
    {IdHelp, "BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 144, 104, 46, 14},
};

inline DialogTemplate TestTemplate(LPCSTR face = "MS Sans Serif", INT points = 8) {
    DialogTemplate t = {};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 20;
    t.y = 16;
    t.cx = 228;
    t.cy = 126;
    t.caption = "Test Dialog";
    t.faceName = face;
    t.pointSize = points;
    t.items = TestTemplateItems;
    t.itemCount = (INT)(sizeof TestTemplateItems / sizeof TestTemplateItems[0]);
    return t;
}

// Registers the template under TestTemplateId; the record must outlive the
// dialogs made from it, so it is kept here.
inline void RegisterTestTemplate(LPCSTR face = "MS Sans Serif", INT points = 8) {
    static DialogTemplate t;
    t = TestTemplate(face, points);
    PlatformRegisterDialog(MAKEINTRESOURCE(TestTemplateId), &t);
}
