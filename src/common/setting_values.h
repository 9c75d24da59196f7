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

// An on/off flag, as a person may write one: "true", "yes" and "on" are 1,
// "false", "no" and "off" are 0 (in any case, blanks around them allowed);
// any number but 0 is 1 ("PWProtected=-1", "=40000" and "=0x1" are on: hex
// after "0x" counts as decimal does), 0 is 0 ("0x0" too); any other text
// gives the default, and a number is read as ReadSettingValue reads it
// (anything after its digits is ignored). Called by LoadSettings for
// PWProtected and by the password lock at each close attempt, so the grab,
// the close attempt and the setup dialog agree.
INT ReadFlagValue(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
