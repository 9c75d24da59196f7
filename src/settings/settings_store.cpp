// The settings store: the persistent settings in control.ini, the screen
// size, and the texts of the string table that name files, sections and keys.
#include <cstdio>

#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/shell.h"

SaverSettingsRecord SaverSettings;
SaverStringsRecord SaverStrings;

// Load one string into a field of SaverStrings, cut to the field's capacity.
// A string that cannot be loaded leaves the field empty.
static void LoadSaverString(UINT id, char* field, INT capacity) {
    field[0] = 0;
    LoadString(SaverInstance, id, field, capacity);
    field[capacity - 1] = 0;
}

// One setting from the saver's section. The profile read gives an unsigned
// 16-bit number; the setting is a signed 16-bit value, so "-5" reads as -5.
// A value outside its range can only come from a hand-edited file, and every
// consumer needs it in range: it is clamped to the nearest bound (the range
// rule), so "0" waves become 2 and "5000" seconds of image duration 1000.
static INT ReadSetting(LPCSTR key, INT defaultValue, INT low, INT high) {
    INT value = (INT)GetPrivateProfileInt(SaverStrings.sectionName, key, defaultValue, SaverStrings.fileName);
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

void LoadSettings() {
    LoadSaverString(IDS_PWPROTECTED, SaverStrings.pwProtectedKey, sizeof SaverStrings.pwProtectedKey);
    LoadSaverString(IDS_INIFILE, SaverStrings.fileName, sizeof SaverStrings.fileName);
    LoadSaverString(IDS_PWSECTION, SaverStrings.passwordSection, sizeof SaverStrings.passwordSection);
    LoadSaverString(IDS_PWKEY, SaverStrings.passwordKey, sizeof SaverStrings.passwordKey);
    LoadSaverString(IDS_MISMATCH, SaverStrings.mismatchMessage, sizeof SaverStrings.mismatchMessage);
    LoadSaverString(IDS_CHANGECAPTION, SaverStrings.changeCaption, sizeof SaverStrings.changeCaption);
    LoadSaverString(IDS_WRONGOLD, SaverStrings.wrongOldMessage, sizeof SaverStrings.wrongOldMessage);
    LoadSaverString(IDS_HELPFILE, SaverStrings.helpFile, sizeof SaverStrings.helpFile);
    LoadSaverString(IDS_NOHELPMEMORY, SaverStrings.noHelpMessage, sizeof SaverStrings.noHelpMessage);
    LoadSaverString(IDS_SECTION, SaverStrings.sectionName, sizeof SaverStrings.sectionName);

    SaverSettings.Waves = ReadSetting("Waves", 2, 2, 30);
    SaverSettings.Rate = ReadSetting("Rate", 38, 1, 100);
    SaverSettings.Type = ReadSetting("Type", 21, 0, 21);
    SaverSettings.Delay = ReadSetting("Delay", 30, 0, 1000);
    SaverSettings.Tweak = ReadSetting("Tweak", 20, 1, 1000);
    SaverSettings.Effect = ReadSetting("Effect", 4, 0, 4);
    SaverSettings.PWProtected = ReadSetting(SaverStrings.pwProtectedKey, 0, 0, 1);
    SaverSettings.Shifted = ReadSetting("Shifted", 1, 0, 1);
}

void SaveSetting(LPCSTR file, LPCSTR section, LPCSTR key, WORD value) {
    char text[8];
    snprintf(text, sizeof text, "%u", (unsigned)value);
    WritePrivateProfileString(section, key, text, file);
}
