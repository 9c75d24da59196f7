// The settings store: the persistent settings, the screen size, and the ten
// texts of the string table that name files, sections and keys.
#pragma once

#include "platform/win16.h"

struct SaverSettingsRecord {
    INT ScreenWidth;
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

// Strings 1000 to 1009, each cut to its capacity (terminator included).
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

extern SaverSettingsRecord SaverSettings;
extern SaverStringsRecord SaverStrings;

void LoadSettings();
void SaveSetting(LPCSTR file, LPCSTR section, LPCSTR key, WORD value);
