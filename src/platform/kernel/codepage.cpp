// The platform's character set, Windows-1252 (the ANSI code page): every
// text of the dialogs, the profile and the password store is bytes of it.
// Its codes below 0x80 and from 0xA0 on are the Unicode characters of the
// same number; 0x80 to 0x9F stand for the characters of the table below.
// The one table of the code page: the glyph lookup (gdi/fonts.cpp), the
// characters typed on the keyboard (user/input.cpp) and the clipboard
// (sdl/backend.cpp) all go through it.
#include "platform/platform.h"

// Unicode of the codes 0x80 to 0x9F (0: the five codes that stand for none).
static const uint16_t kAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

DWORD PlatformUnicodeOfAnsi(BYTE code) { return code >= 0x80 && code < 0xA0 ? kAnsiHigh[code - 0x80] : code; }

int PlatformAnsiOfUnicode(DWORD character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return (int)character;
    for (int i = 0; i < 32; i++)
        if (kAnsiHigh[i] && kAnsiHigh[i] == character) return 0x80 + i;
    return -1;
}
