// The settings on the command line, as XScreenSaver's settings program
// writes them after the saver's command ("moiray --root --waves 9 --effect
// fade"): each overrides what control.ini says for this run only and is
// never written back. Taken by the program's main through the platform's
// option reader (PlatformTakeOptions); read by LoadSettings.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "settings/settings.h"

// A value of control.ini's own kind: the table's key, default and range.
// The options a value follows, and the on/off words of Shifted.
enum OptionValue { VALUE_NUMBER, VALUE_EFFECT, VALUE_ON, VALUE_OFF };
static const struct {
    const char* name;  // without its dashes
    INT setting;       // its row of SettingTable
    int value;         // an OptionValue
    const char* word;  // for --help: the value's name,
    const char* usage; //   and what the option sets
} SettingOptionTable[] = {
    {"waves", SettingWaves, VALUE_NUMBER, "N", "the number of waves"},
    {"rate", SettingRate, VALUE_NUMBER, "N", "the animation rate"},
    {"type", SettingType, VALUE_NUMBER, "N", "the image kind (21: a random kind per image)"},
    {"delay", SettingDelay, VALUE_NUMBER, "S", "the image duration in seconds"},
    {"tweak", SettingTweak, VALUE_NUMBER, "S", "the palette duration in seconds"},
    {"effect", SettingEffect, VALUE_EFFECT, "NAME", "ramp, fade, smooth, coarse or random"},
    {"shifted", SettingShifted, VALUE_ON, "", "the colours shifted"},
    {"no-shifted", SettingShifted, VALUE_OFF, "", "the colours not shifted"},
};

// The effects by name, in the order of their numbers (Effect=0 ... 4).
static const char* const EffectNames[] = {"ramp", "fade", "smooth", "coarse", "random"};

// This run's overrides, by the row of SettingTable.
static INT OverrideValue[SettingCount];
static BOOL Overridden[SettingCount];

// A number as control.ini's numbers are read, but whole: an optional "-",
// then digits and nothing else; a number beyond an end of the setting's
// range is brought to that end (as "Delay=40000" is). 1 with *value set, 0
// for any other text.
static int NumberOfText(const char* text, const SettingInfo& s, INT* value) {
    const char* p = text;
    int negative = *p == '-';
    if (negative) p++;
    if (!*p) return 0;
    long number = 0;
    for (; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        if (number < 1000000) number = number * 10 + (*p - '0');
    }
    if (negative) number = -number;
    if (number < s.low) number = s.low;
    if (number > s.high) number = s.high;
    *value = (INT)number;
    return 1;
}

int TakeSettingOption(int argc, char** argv, int i, char* error, size_t capacity) {
    const char* word = argv[i];
    if (word[0] != '-') return 0;
    const char* name = word[1] == '-' ? word + 2 : word + 1;
    const char* equals = strchr(name, '=');
    size_t length = equals ? (size_t)(equals - name) : strlen(name);
    for (const auto& option : SettingOptionTable) {
        if (strlen(option.name) != length || strncasecmp(name, option.name, length) != 0) continue;
        const SettingInfo& s = SettingTable[option.setting];
        int named = (int)(name - word + length);
        if (option.value == VALUE_ON || option.value == VALUE_OFF) {
            if (equals) return 0; // "--shifted=..." is no option of the saver's
            OverrideValue[option.setting] = option.value == VALUE_ON ? 1 : 0;
            Overridden[option.setting] = TRUE;
            return 1;
        }
        const char* text = equals ? equals + 1 : i + 1 < argc ? argv[i + 1] : 0;
        if (!text) {
            snprintf(error, capacity, "%s needs %s after it", word,
                     option.value == VALUE_EFFECT ? "ramp, fade, smooth, coarse or random" : "a number");
            return -1;
        }
        INT value = 0;
        int good = 0;
        if (option.value == VALUE_EFFECT) {
            for (INT e = 0; e < (INT)(sizeof EffectNames / sizeof EffectNames[0]); e++)
                if (strcasecmp(text, EffectNames[e]) == 0) {
                    value = e;
                    good = 1;
                }
        } else {
            good = NumberOfText(text, s, &value);
        }
        if (!good) {
            if (option.value == VALUE_EFFECT)
                snprintf(error, capacity, "%.*s \"%.40s\" is not an effect (ramp, fade, smooth, coarse or random)",
                         named, word, text);
            else
                snprintf(error, capacity, "%.*s \"%.40s\" is not a whole number (%s: %d to %d)", named, word, text,
                         s.label, s.low, s.high);
            return -1;
        }
        OverrideValue[option.setting] = value;
        Overridden[option.setting] = TRUE;
        return equals ? 1 : 2;
    }
    return 0;
}

void PrintSettingOptions(FILE* out) {
    for (const auto& option : SettingOptionTable) {
        const SettingInfo& s = SettingTable[option.setting];
        char left[32];
        snprintf(left, sizeof left, "--%s %s", option.name, option.word);
        fprintf(out, "  %-18s %s", left, option.usage);
        if (option.value == VALUE_NUMBER) fprintf(out, ", %d to %d", s.low, s.high);
        fprintf(out, "\n");
    }
}

void ForgetSettingOverrides() {
    for (INT i = 0; i < SettingCount; i++) Overridden[i] = FALSE;
}

BOOL SettingOverride(INT setting, INT* value) {
    if (setting < 0 || setting >= SettingCount || !Overridden[setting]) return FALSE;
    *value = OverrideValue[setting];
    return TRUE;
}
