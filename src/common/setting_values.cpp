// Reading a setting's number from control.ini: see setting_values.h.
#include "common/setting_values.h"

// The number the text spells, saturated far beyond every range; 0 when the
// text holds no number (then *value is untouched).
static int ParseValue(LPCSTR section, LPCSTR key, LPCSTR file, long* value) {
    char text[256];
    const char* none = "\x01";
    INT n = GetPrivateProfileString(section, key, none, text, sizeof text, file);
    if (n == 1 && text[0] == 1) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    int negative = *p == '-';
    if (negative) p++;
    if (*p < '0' || *p > '9') return 0;
    long number = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (number < 1000000) number = number * 10 + (*p - '0');
    *value = negative ? -number : number;
    return 1;
}

INT ReadSettingValue(LPCSTR section, LPCSTR key, INT defaultValue, INT low, INT high, LPCSTR file) {
    long value = 0;
    if (!ParseValue(section, key, file, &value)) return defaultValue;
    if (value < low) return low;
    if (value > high) return high;
    return (INT)value;
}

INT ReadFlagValue(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    long value = 0;
    if (!ParseValue(section, key, file, &value)) return defaultValue;
    return value != 0 ? 1 : 0;
}
