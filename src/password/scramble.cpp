// The scramble that every password goes through before it is compared or
// stored: the typed text, upper-cased, mixed character by character so that
// each stored character depends on the length, its place and its neighbours,
// without ever producing a character that control.ini cannot hold.
#include "password/password.h"

// The end value. The first position of each pass has no neighbour written
// before it, so it is mixed with this fixed value instead. Any 8-bit value
// would serve; what matters is that it never changes, because a stored value
// scrambled with another end value never matches again. It is 0x2A ('*'),
// chosen once for this program.
const BYTE ScrambleEndValue = 0x2A;

// The storable characters, by ranges of codes of the Windows ANSI set: what
// a scrambling step may turn a character into. Control characters, the
// space, '=', '[' and ']' would break a line of the profile file or its
// section and key syntax; 0x7F to 0x90 and 0x93 to 0x9F are not characters
// the profile keeps safely.
static const struct {
    BYTE first, last;
    BYTE storable;
} StorableRanges[] = {
    {0x00, 0x20, 0},                  // control characters and the space
    {0x21, 0x3C, 1}, {0x3D, 0x3D, 0}, // '='
    {0x3E, 0x5A, 1}, {0x5B, 0x5B, 0}, // '['
    {0x5C, 0x5C, 1}, {0x5D, 0x5D, 0}, // ']'
    {0x5E, 0x7E, 1}, {0x7F, 0x90, 0}, {0x91, 0x92, 1}, {0x93, 0x9F, 0}, {0xA0, 0xFF, 1},
};

INT PasswordCharStorable(BYTE code) {
    for (const auto& range : StorableRanges)
        if (code >= range.first && code <= range.last) return range.storable;
    return 0;
}

INT MixChar(LPSTR character, INT value) {
    BYTE mixed = (BYTE)((BYTE)*character ^ (BYTE)(value & 0xFF));
    if (!PasswordCharStorable(mixed)) return 0;
    *character = (char)mixed;
    return 1;
}

void ScramblePassword(LPSTR text) {
    AnsiUpper(text);
    INT n = (INT)lstrlen(text);
    if (n == 0) return;
    INT passes = n == 1 ? 1 : 2;
    for (INT pass = 0; pass < passes; pass++) {
        // pass 0 runs forward, pass 1 backward over the result of pass 0
        for (INT k = 0; k < n; k++) {
            INT i = pass == 0 ? k : (INT)(n - 1 - k);
            char ch = text[i];
            MixChar(&ch, n);
            if (k == 0) {
                MixChar(&ch, ScrambleEndValue);
            } else {
                // the neighbour this pass has just written
                char neighbour = text[pass == 0 ? i - 1 : i + 1];
                MixChar(&ch, i);
                MixChar(&ch, (BYTE)neighbour);
            }
            text[i] = ch;
        }
    }
}
