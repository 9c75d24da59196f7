// The settings and setup subsystem: the settings store (the eight persistent
// settings in control.ini), the table that describes them, the setup
// dialog and its saved presets. The records it fills, SaverSettings and SaverStrings, live in
// common/records.h because the renderer and the password lock read them too.
#pragma once

#include <cstdio>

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
    UINT checkBox;                   // the setup dialog's check box of an on/off setting, 0 for none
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
// A value as the unsigned decimal text it is stored as (capacity 8 holds
// any). Called by the setup dialog's OK for each setting it writes.
void SettingText(char* text, size_t capacity, WORD value);
// Write one value as that text to key in section of file (all texts; the
// callers pass SaverStrings' names). A failed write is ignored: the next
// LoadSettings sees the old value. (The setup dialog's OK writes its eight
// at once instead, PlatformWriteProfileKeys.)
void SaveSetting(LPCSTR file, LPCSTR section, LPCSTR key, WORD value);

// ---- the settings on the command line ------------------------------------------
// The words --waves N, --rate N, --type N (21: a random kind per image),
// --delay S, --tweak S, --effect ramp|fade|smooth|coarse|random, --shifted
// and --no-shifted (each also with one dash, a value also after "="), as
// XScreenSaver's settings program writes them. For argv[i]: the number of
// words taken (1 or 2) with the value kept as this run's override, 0 for a
// word that is none of them, -1 with error (capacity bytes) for a value
// that is no number or no effect. A number beyond an end of the setting's
// range is brought to that end, as in control.ini. The program's main
// hands it to PlatformTakeOptions.
int TakeSettingOption(int argc, char** argv, int i, char* error, size_t capacity);
// Those options for --help, one a line with its range from the table.
void PrintSettingOptions(FILE* out);
// The overrides are the saver's: the program's main forgets them when it
// opens the setup dialog, which edits control.ini itself.
void ForgetSettingOverrides();
// This run's override of the setting of SettingTable's row `setting`: TRUE
// with *value set, FALSE for none. Read by LoadSettings, which puts it over
// what control.ini says; nothing writes it back.
BOOL SettingOverride(INT setting, INT* value);

// ---- the setup dialog -----------------------------------------------------------
// The dialog procedure of template 2003, run by the shell's RunSetupDialog.
// Returns 1 for a message it handled, 0 to let the default dialog handling run.
// The dialog ends with 1 after OK, which writes all eight settings, and with
// 0 after Cancel, which writes none.
BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The effect buttons with the Effect each stands for, in the order the
// dialog tests them: Ramp, Fade, Smooth, Coarse, Random. The effect of the
// dialog is that of the last checked one, 4 when none is checked.
struct EffectButton {
    UINT id;
    INT effect;
};
enum : INT { EffectButtonCount = 5 };
extern const EffectButton EffectButtons[EffectButtonCount];

// The value the setup dialog's controls give a setting: its scroll bar's
// position, its check box's check (0 or 1), or for Effect the effect
// buttons' effect. Read by OK and by "Save Selection".
INT SettingOfControls(HWND dialog, const SettingInfo& s);
// The effect the dialog's buttons show (see EffectButtons). Read by OK and
// by "Save Selection".
INT EffectOfButtons(HWND dialog);
// Each effect button checked exactly when it stands for effect; any other
// number leaves all five unchecked. Called when the dialog opens and when a
// preset is picked.
void CheckEffectButtons(HWND dialog, INT effect);

// The text box 1022 shows for a display of bitsPerPixel times planes bits:
// 256 colours are fully served; fewer or more are named by their count;
// 32 bits or more, whose count does not fit 32 bits, are "true color".
// Written into text (capacity bytes with the zero). Called when the setup
// dialog opens with the screen's BITSPIXEL and PLANES.
void VideoModeText(INT bitsPerPixel, INT planes, LPSTR text, INT capacity);

// ---- the saved presets ------------------------------------------------------------
// A preset line: the name, " ..... [", the seven numbers in the order of
// SettingTable's presetSlot (Waves, Rate, Type, Delay, Tweak, Shifted,
// Effect) separated by commas, and "]"; at most PresetLineLength characters.
// Kept in the setup dialog's preset box (1019) and in the keys SAVED_0,
// SAVED_1, ... of the saver's section.
enum : INT { PresetLineLength = 255 };

// control.ini holds the presets; the box shows them, as many as its list
// holds (ListHeapBytes of text), each cut to PresetLineLength characters.
// Every save and deletion is a read-modify-write of the file under the
// profile folder's lock, so that presets the box could not hold, lines
// longer than it shows and another dialog's presets are kept as the file
// holds them.
//
// Fill the preset box from the keys SAVED_0 on, up to the first missing or
// empty one, read in one read of the file; with no SAVED_0 at all, the nine
// built-in lines (written nowhere until the next save or deletion). Called
// at WM_INITDIALOG. A box too small for them all shows the first lines and
// posts the dialog WM_PRESETSFULL (wParam the lines shown, lParam the
// presets), once per dialog.
void LoadPresetList(HWND box);
enum : UINT { WM_PRESETSFULL = WM_USER + 0x100 };
// Add the nine built-in lines to the box (it sorts them).
void AddBuiltInPresets(HWND box);
// "Save Selection": a line named by the box's edit field with the values
// the dialog's controls show now, to be added by RewritePresetKeys. A name
// that would make the line longer than PresetLineLength is cut so that the
// line fits.
void AddPresetFromControls(HWND dialog);
// The box's selection changed: its line's numbers go to the scroll bars
// (each kept in its range), the mirrors (as written), "Shifted" and the
// effect buttons. With nothing selected nothing happens.
void ApplyPresetLine(HWND dialog);
// "Delete Selection": RewritePresetKeys is to delete the first preset that
// begins with the edit field's text (ignoring case); none found, none goes.
// An empty field, which would begin every line, deletes nothing: a beep.
void DeleteSelectedPreset(HWND dialog);
// Called after every save and every deletion: under the folder's lock, the
// presets control.ini holds now (the built-in lines while it holds none
// and the box shows them), sorted as the box sorts, take the change asked
// for; SAVED_0 ... SAVED_(n-1) become the n lines (only keys whose line
// changed are written, so lines are kept byte for byte) and SAVED_n is
// deleted, in one replacement of the file. The box then shows what the
// file holds. A write that fails leaves the file as it was and says why.
void RewritePresetKeys(HWND box);
