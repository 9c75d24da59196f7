// The scramble: the storable characters, one mixing step, and the whole
// scramble's properties (length kept, case ignored, every changed character
// storable) with a few texts worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "password/password.h"

namespace {

std::string Scrambled(std::string text) {
    char buffer[64] = {};
    text.copy(buffer, sizeof buffer - 1);
    ScramblePassword(buffer);
    return buffer;
}

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(Storable, TheRangesOfTheAnsiSet) {
    struct Range {
        int first, last, storable;
    } ranges[] = {
        {0x00, 0x20, 0}, {0x21, 0x3C, 1}, {0x3D, 0x3D, 0}, {0x3E, 0x5A, 1}, {0x5B, 0x5B, 0}, {0x5C, 0x5C, 1},
        {0x5D, 0x5D, 0}, {0x5E, 0x7E, 1}, {0x7F, 0x90, 0}, {0x91, 0x92, 1}, {0x93, 0x9F, 0}, {0xA0, 0xFF, 1},
    };
    int seen = 0;
    for (const Range& r : ranges)
        for (int c = r.first; c <= r.last; c++, seen++) EXPECT_EQ(PasswordCharStorable((BYTE)c), r.storable) << c;
    EXPECT_EQ(seen, 256);
}

TEST(MixChar, ChangesOnlyIntoStorableCharacters) {
    struct Case {
        char before;
        INT value;
        INT changed;
        char after;
    } cases[] = {
        {'A', 1, 1, '@'},                  // 0x41 ^ 0x01 = 0x40
        {'A', 0x7C, 0, 'A'},               // 0x3D '=' is refused
        {'A', 0x1A, 0, 'A'},               // 0x5B '[' is refused
        {'A', 0x61, 0, 'A'},               // 0x20, the space, is refused
        {'A', 0x41, 0, 'A'},               // 0x00, the terminator, is refused
        {'A', 0x101, 1, '@'},              // only the low 8 bits count
        {'A', -255, 1, '@'},               // -255 is 0x...01 in its low 8 bits
        {'A', 0xD0, 1, (char)0x91},        // 0x91 is storable: 0x41 ^ 0xD0
        {'a', 0xE0, 0, 'a'},               // 0x81 is refused
        {(char)0x8A, 0x2A, 1, (char)0xA0}, // into the upper half
        {'Q', 0, 1, 'Q'},                  // nothing mixed in: stored as it is
    };
    for (const Case& c : cases) {
        char ch = c.before;
        EXPECT_EQ(MixChar(&ch, c.value), c.changed) << Hex(std::string(1, c.before)) << " ^ " << c.value;
        EXPECT_EQ(ch, c.after) << Hex(std::string(1, c.before)) << " ^ " << c.value;
    }
}

TEST(ScramblePassword, TextsWorkedOutByHand) {
    struct Case {
        const char* what;
        std::string typed;
        std::string scrambled;
    } cases[] = {
        {"empty text", "", ""},
        // one character, one pass: ^ 1, then ^ the end value 0x2A
        {"one character", "A", "j"},
        {"one character in lower case", "a", "j"},
        // forward: A ^2 ^2A = i; B ^2 ^1 ^i = (. Backward: ( ^2 = *, ^2A would be
        // the terminator and is refused; i ^2 ^0 ^* = A
        {"two characters", "AB", "A*"},
        {"two characters in lower case", "ab", "A*"},
        // every step on 0x17 is refused (0x16 and 0x3D '='): it stays
        {"an unstorable character kept", "\x17", "\x17"},
        // 0x8A ("S" with a caron) in the middle meets only refused steps
        {"an unstorable character kept among others", "\x80\x8A\x80", "\x23\x8A\xAA"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Scrambled(c.typed)), Hex(c.scrambled)) << c.what;
}

// Texts of every length from 1 to 20 with every kind of character.
std::string SampleText(int length, int seed) {
    static const char pool[] = "abcXYZ019 =[]!~\x80\x8A\x91\x9F\xA0\xE9\xC9\xFF-_.,;";
    std::string text;
    unsigned state = (unsigned)seed * 2654435761u + 12345u;
    for (int i = 0; i < length; i++) {
        state = state * 1103515245u + 12345u;
        text += pool[(state >> 16) % (sizeof pool - 1)];
    }
    return text;
}

TEST(ScramblePassword, KeepsTheLengthAndStoresOnlyStorableChanges) {
    for (int length = 1; length <= PasswordMaxLength; length++) {
        for (int seed = 0; seed < 40; seed++) {
            std::string typed = SampleText(length, seed);
            std::string upper = typed;
            AnsiUpper(upper.data());
            std::string out = Scrambled(typed);
            ASSERT_EQ(out.size(), typed.size()) << Hex(typed);
            for (size_t i = 0; i < out.size(); i++) {
                int kept = out[i] == upper[i];
                EXPECT_TRUE(PasswordCharStorable((BYTE)out[i]) || kept) << Hex(typed) << " at " << i;
            }
        }
    }
}

TEST(ScramblePassword, LowerAndUpperCaseGiveTheSameText) {
    for (int length = 1; length <= PasswordMaxLength; length++) {
        for (int seed = 0; seed < 20; seed++) {
            std::string typed = SampleText(length, seed);
            std::string lower = typed, upper = typed;
            AnsiLower(lower.data());
            AnsiUpper(upper.data());
            EXPECT_EQ(Hex(Scrambled(lower)), Hex(Scrambled(upper))) << Hex(typed);
            EXPECT_EQ(Hex(Scrambled(typed)), Hex(Scrambled(upper))) << Hex(typed);
        }
    }
}

TEST(ScramblePassword, EveryPositionAndTheLengthCount) {
    // the same letters give different texts at different lengths and places
    EXPECT_NE(Scrambled("AAAA"), std::string("AAAA"));
    EXPECT_NE(Scrambled("AAAA").substr(0, 3), Scrambled("AAA"));
    EXPECT_NE(Scrambled("ABCD"), Scrambled("ABDC"));
    // the end value is fixed: another one would lock out every stored value
    EXPECT_EQ(ScrambleEndValue, 0x2A);
}

} // namespace
