// Reading a setting's number from control.ini: see setting_values.h.
#include <cstring>

#include "common/setting_values.h"

// The words a person may write for a flag, compared without case.
static const struct {
    const char* word;
    INT value;
} FlagWords[] = {
    {"true", 1}, {"yes", 1}, {"on", 1}, {"false", 0}, {"no", 0}, {"off", 0},
};

static int Blank(char c) { return c == ' ' || c == '\t'; }

// The key's text, the blanks around it taken off: 0 when the key is missing.
static int ReadText(LPCSTR section, LPCSTR key, LPCSTR file, char* text, INT capacity) {
    const char* none = "\x01";
    INT n = GetPrivateProfileString(section, key, none, text, capacity, file);
    if (n == 1 && text[0] == 1) return 0;
    char* p = text;
    while (Blank(*p)) p++;
    size_t length = strlen(p);
    while (length > 0 && Blank(p[length - 1])) length--;
    memmove(text, p, length);
    text[length] = 0;
    return 1;
}

// The decimal number the text spells (an optional "-", then digits;
// anything after them is ignored), saturated far beyond every range; 0 when
// the text holds no number (then *value is untouched).
static int ParseDecimal(const char* p, long* value) {
    int negative = *p == '-';
    if (negative) p++;
    if (*p < '0' || *p > '9') return 0;
    long number = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (number < 1000000) number = number * 10 + (*p - '0');
    *value = negative ? -number : number;
    return 1;
}

// A hex number after "0x" or "0X" (an optional "-" before it): 1 with
// *nonzero set when the text spells one; anything after its digits is
// ignored, as after decimal digits.
static int ParseHex(const char* p, int* nonzero) {
    if (*p == '-') p++;
    if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return 0;
    int digits = 0;
    *nonzero = 0;
    for (p += 2; (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F'); p++) {
        digits = 1;
        if (*p != '0') *nonzero = 1;
    }
    return digits;
}

INT ReadSettingValue(LPCSTR section, LPCSTR key, INT defaultValue, INT low, INT high, LPCSTR file) {
    char text[256];
    long value = 0;
    if (!ReadText(section, key, file, text, sizeof text) || !ParseDecimal(text, &value)) return defaultValue;
    if (value < low) return low;
    if (value > high) return high;
    return (INT)value;
}

INT ReadFlagValue(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    char text[256];
    if (!ReadText(section, key, file, text, sizeof text)) return defaultValue;
    for (const auto& w : FlagWords)
        if (lstrcmpi(text, w.word) == 0) return w.value;
    int nonzero = 0;
    if (ParseHex(text, &nonzero)) return nonzero ? 1 : 0;
    long value = 0;
    if (!ParseDecimal(text, &value)) return defaultValue;
    return value != 0 ? 1 : 0;
}
