// How the saver reads a number that a person may have typed into control.ini:
// the one rule for the settings store and the password lock, so that both
// read every value the same way.
#pragma once

#include "platform/win16.h"

// A setting with a range. The text is read as the profile's integer read
// reads it (blanks, an optional "-", then digits; anything after them is
// ignored; no digits: the default), but the number is taken whole: a number
// beyond an end of the range is brought to that end, so "Delay=40000" gives
// the highest Delay and "Rate=-5" the lowest Rate. Called by LoadSettings for
// each setting.
INT ReadSettingValue(LPCSTR section, LPCSTR key, INT defaultValue, INT low, INT high, LPCSTR file);

// An on/off flag: any number but 0 is 1 ("PWProtected=-1" and "=40000" are
// on), 0 is 0, and a text without a number gives the default. Called by
// LoadSettings for PWProtected and by the password lock at each close
// attempt, so the grab, the close attempt and the setup dialog agree.
INT ReadFlagValue(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
