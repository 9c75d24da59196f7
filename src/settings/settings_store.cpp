// The settings store: the table of the persistent settings, reading them
// from control.ini into SaverSettings with the texts of the string table,
// and writing one back.
#include <cstdio>

#include "common/setting_values.h"
#include "resources/resources.h"
#include "settings/settings.h"

// The ranges are the setup dialog's; the defaults are those of the built-in
// preset "Default". The preset slots give the order of a preset line:
// Waves, Rate, Type, Delay, Tweak, Shifted, Effect. Effect has no control of
// its own: its five buttons are EffectButtons (setup_dialog.cpp).
const SettingInfo SettingTable[SettingCount] = {
    {"Waves", 2, 2, 30, &SaverSettingsRecord::Waves, "Number of Waves", IDC_WAVES_BAR, IDC_WAVES_MIRROR, 0, 0},
    {"Rate", 38, 1, 100, &SaverSettingsRecord::Rate, "Animation Rate", IDC_RATE_BAR, IDC_RATE_MIRROR, 1, 0},
    {"Type", 21, 0, 21, &SaverSettingsRecord::Type, "Moiray Type", IDC_TYPE_BAR, IDC_TYPE_MIRROR, 2, 0},
    {"Delay", 30, 0, 1000, &SaverSettingsRecord::Delay, "Image Duration", IDC_DELAY_BAR, IDC_DELAY_MIRROR, 3, 0},
    {"Tweak", 20, 1, 1000, &SaverSettingsRecord::Tweak, "Palette Duration", IDC_TWEAK_BAR, IDC_TWEAK_MIRROR, 4, 0},
    {"Effect", 4, 0, 4, &SaverSettingsRecord::Effect, "Effects", 0, 0, 6, 0},
    {SaverStrings.pwProtectedKey, 0, 0, 1, &SaverSettingsRecord::PWProtected, "&Password Protected", 0, 0, -1,
     IDC_PWPROTECTED},
    {"Shifted", 1, 0, 1, &SaverSettingsRecord::Shifted, "Shifted", 0, 0, 5, IDC_SHIFTED},
};

const SettingInfo* FindSetting(LPCSTR key) {
    for (const SettingInfo& s : SettingTable)
        if (s.key[0] && lstrcmpi(s.key, key) == 0) return &s;
    return 0;
}

// Load one string into a field of SaverStrings, cut to the field's capacity.
// A string that cannot be loaded leaves the field empty.
static void LoadSaverString(UINT id, char* field, INT capacity) {
    field[0] = 0;
    LoadString(SaverInstance, id, field, capacity);
    field[capacity - 1] = 0;
}

// One setting from the saver's section. A value outside its range can only
// come from a hand-edited file, and every consumer needs it in range: it is
// brought to the end of the range that the written number lies beyond (the
// range rule), so "0" waves become 2, "5000" or "40000" seconds of image
// duration 1000 and "-5" as the rate 1. The protection flag is on for any
// number but 0, as the password lock reads it.
static INT ReadSetting(const SettingInfo& s) {
    if (s.field == &SaverSettingsRecord::PWProtected)
        return ReadFlagValue(SaverStrings.sectionName, s.key, s.defaultValue, SaverStrings.fileName);
    return ReadSettingValue(SaverStrings.sectionName, s.key, s.defaultValue, s.low, s.high, SaverStrings.fileName);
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

    // In the table's order: Waves, Rate, Type, Delay, Tweak, Effect,
    // PWProtected, Shifted; this run's command line over control.ini.
    for (INT i = 0; i < SettingCount; i++) {
        INT value = ReadSetting(SettingTable[i]);
        SettingOverride(i, &value);
        SaverSettings.*SettingTable[i].field = value;
    }
}

void SettingText(char* text, size_t capacity, WORD value) { snprintf(text, capacity, "%u", (unsigned)value); }

void SaveSetting(LPCSTR file, LPCSTR section, LPCSTR key, WORD value) {
    char text[8];
    SettingText(text, sizeof text, value);
    WritePrivateProfileString(section, key, text, file);
}
