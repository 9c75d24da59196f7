// The records that several of the saver's subsystems share. Each has its one
// home here, below every subsystem that touches it, so that none of them has
// to include a subsystem above its own. Each entry says who writes it, who
// reads it and how long it lives. The records a single subsystem owns (the
// palette engine's PaletteState, the renderer's RenderState) stay with it.
#pragma once

#include "platform/win16.h"

// ---- the program's instance -----------------------------------------------
// Written by SaverMain as its first step. Read by everything that loads a
// resource: the settings store's strings, the dialogs' templates. Lives for
// the whole process.
extern HINSTANCE SaverInstance;

// ---- the saver window's device context --------------------------------------
// Written by the saver window's start-up sequence (its first erase-background
// message), which takes the window's device context and keeps it for the
// whole run. Drawn into by the renderer and handed by it to the palette
// engine (PaletteCreate). Released by RenderShutdown, which needs the window
// it belongs to as well; the handle is not used after that.
extern HDC SaverDC;
extern HWND SaverDCWindow;

// ---- the help message ---------------------------------------------------------
// The registered window message named after the saver's section. Written by
// the help-key hook's installation in SaverMain (0 when it could not be
// registered). Posted by the hook to a dialog on F1; the change-password
// dialog answers it. Lives for the whole run of SaverMain.
extern UINT HelpMessage;

// ---- the settings ----------------------------------------------------------------
// The screen size and the eight persistent settings, 16-bit values held in
// INT. Written by LoadSettings (the eight settings, always brought into their
// ranges, see settings/settings.h) and by the setup dialog's OK; the screen
// size by the saver window's start-up sequence just before LoadSettings.
// Read by the image set-up (every field but PWProtected), the saver window
// (PWProtected, for the input grab) and the setup dialog. Lives for the whole
// process; the saver reads control.ini into it once per run.
struct SaverSettingsRecord {
    INT ScreenWidth; // the saver window's client area, pixels
    INT ScreenHeight;
    INT Waves;       // 2 to 30
    INT Rate;        // 1 to 100
    INT Type;        // 0 to 21
    INT Delay;       // 0 to 1000 seconds
    INT Tweak;       // 1 to 1000 seconds
    INT Effect;      // 0 to 4
    INT Shifted;     // 0 or 1
    INT PWProtected; // 0 or 1
};
extern SaverSettingsRecord SaverSettings;

// ---- the saver's texts -------------------------------------------------------------
// Strings 1000 to 1009, each cut to its capacity (terminator included).
// Written by LoadSettings (all ten); the shell loads the section name at
// start-up and the three names a close attempt needs when the saver window is
// made, before any LoadSettings. Read by everything that opens control.ini
// (settings, presets, the password lock) and by the password dialogs for
// their messages. Lives for the whole process.
struct SaverStringsRecord {
    char pwProtectedKey[22];   // 1000 "PWProtected"
    char fileName[13];         // 1001 "control.ini"
    char passwordSection[22];  // 1002 "ScreenSaver"
    char passwordKey[16];      // 1003 "Password"
    char mismatchMessage[255]; // 1004
    char changeCaption[30];    // 1005 "Change Password"
    char wrongOldMessage[255]; // 1006
    char sectionName[40];      // 1007 "Screen Saver.Moiray"
    char noHelpMessage[255];   // 1008
    char helpFile[13];         // 1009 "control.hlp"
};
extern SaverStringsRecord SaverStrings;
