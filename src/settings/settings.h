// The settings and setup subsystem: the settings store (the eight persistent
// settings in control.ini), the table that describes them, and the setup
// dialog. The records it fills, SaverSettings and SaverStrings, live in
// common/records.h because the renderer and the password lock read them too.
#pragma once

#include "common/records.h"
#include "platform/win16.h"

// ---- the settings table ------------------------------------------------------
// One row per persistent setting, in the order LoadSettings reads them. Every
// place that names a setting's key, default or range reads it from here: the
// settings store, moiray-render's --set and its usage text, the tests, and the
// setup dialog's scroll bars, mirrors and presets.
struct SettingInfo {
    const char* key;                 // key in the saver's section of control.ini
    INT defaultValue;                // for a missing file, section or key
    INT low;                         // the range: the setup dialog's bounds, and
    INT high;                        //   where a hand-edited value is brought
    INT SaverSettingsRecord::*field; // the field of SaverSettings it fills
    const char* label;               // the setup dialog's text for it
    UINT scrollBar;                  // the setup dialog's scroll bar, 0 for none
    UINT mirror;                     // the edit box that shows the bar's value, 0 for none
    INT presetSlot;                  // place among a preset line's seven numbers, -1: not kept in presets
};

enum SettingIndex : INT {
    SettingWaves,
    SettingRate,
    SettingType,
    SettingDelay,
    SettingTweak,
    SettingEffect,
    SettingPWProtected,
    SettingShifted,
    SettingCount
};

// The key of PWProtected is string 1000, so its row points at
// SaverStrings.pwProtectedKey: the text is there once LoadSettings (or the
// saver window's creation) has loaded the strings, and empty before.
extern const SettingInfo SettingTable[SettingCount];

// The row whose key is `key`, ignoring case as the profile does; 0 when none.
const SettingInfo* FindSetting(LPCSTR key);

// ---- the settings store -----------------------------------------------------
// Fill SaverStrings from the string table and the eight settings of
// SaverSettings from control.ini; the screen size is left alone. A missing
// key gives the default, and a value outside its range is brought to its
// nearer end. Called by the setup dialog when it opens and by the saver
// window's start-up sequence, once per run.
void LoadSettings();
// Write one value as unsigned decimal text to key in section of file (all
// texts; the callers pass SaverStrings' names). A failed write is ignored:
// the next LoadSettings sees the old value. Called by the setup dialog's OK,
// once per setting.
void SaveSetting(LPCSTR file, LPCSTR section, LPCSTR key, WORD value);

// ---- the setup dialog -----------------------------------------------------------
// The dialog procedure of template 2003, run by the shell's RunSetupDialog.
// Returns 1 for a message it handled, 0 to let the default dialog handling run.
BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
