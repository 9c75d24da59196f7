// The dialog template record: what the program's resources (src/resources/)
// write for each dialog as a constant table, and register under its number
// with PlatformRegisterDialog. DialogBox builds the dialog window and its
// controls from it.
#pragma once

#include "platform/win16.h"

// One control, in template order (which is also the tab and group order).
struct DialogItemTemplate {
    INT id;           // the control's id; -1 for a control without one
    LPCSTR className; // "STATIC", "BUTTON", "EDIT", "SCROLLBAR", "COMBOBOX", "LISTBOX"
    LPCSTR text;      // 0 for none
    DWORD style;      // the class's style bits (BS_*, ES_*, SS_*, CBS_*, SBS_*) and WS_TABSTOP,
                      // WS_GROUP, WS_DISABLED, WS_BORDER, WS_VSCROLL; WS_CHILD and WS_VISIBLE
                      // are added by the dialog manager
    INT x, y, cx, cy; // dialog units, relative to the dialog's client area
};

struct DialogTemplate {
    DWORD style;      // WS_POPUP, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, WS_VISIBLE
    INT x, y, cx, cy; // dialog units; the position relative to the owner's client area
    LPCSTR caption;
    LPCSTR faceName; // "Helv", "MS Sans Serif", ...: matched through fontconfig
    INT pointSize;   // at the display's DPI
    const DialogItemTemplate* items;
    INT itemCount;
};
