// Fuzz target of the password lock's scramble and stored-password check
// (password/scramble.cpp, password/password_store.cpp).
//
// Feeds: the first 20 bytes as a typed password (a zero ends it early), the
// rest as the value of "Password" in control.ini, read back as the unlock
// prompt reads it.
// Checks: ScramblePassword stays inside its 21 bytes, keeps the length,
// brings in no zero, gives the same result every time, and keeps a text of
// storable characters storable; PasswordMatches answers 0 or 1 for any
// stored value, takes the typed text's own scramble (the old stored form)
// as right, and against a hash stored by StorePassword says right exactly
// when the scrambles agree.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/records.h"
#include "fuzz_support.h"
#include "password/password.h"
#include "settings/settings.h"

namespace {

// The scramble of text (at most 20 characters) in a heap buffer of exactly
// its length and the zero, so that a byte written past it is a finding.
std::string Scrambled(const std::string& text) {
    char* buffer = (char*)malloc(text.size() + 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    ScramblePassword(buffer);
    std::string out(buffer, text.size());
    free(buffer);
    return out;
}

int AllStorable(const std::string& text) {
    for (char c : text)
        if (!PasswordCharStorable((BYTE)c)) return 0;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string storedHash; // of "Moiray", made once: a hash costs a tenth of a second
    if (storedHash.empty()) {
        FuzzStartPlatform(64, 48, 8);
        LoadSettings(); // the names of the password's section and key
        FUZZ_CHECK(StorePassword("Moiray"), "a password can be stored");
        char value[PasswordValueCapacity];
        ReadStoredPassword(value, sizeof value);
        storedHash = value;
        FUZZ_CHECK(storedHash.size() > PasswordMaxLength && storedHash[0] == '$', "the stored value is a hash");
    }
    const size_t typedBytes = size < (size_t)PasswordMaxLength ? size : (size_t)PasswordMaxLength;
    std::string typed((const char*)data, typedBytes);
    typed = typed.c_str(); // as a text box would hold it: up to the first zero

    // the scramble
    std::string once = Scrambled(typed);
    FUZZ_CHECK(once.size() == strlen(once.c_str()), "the scramble brings in no zero");
    FUZZ_CHECK(Scrambled(typed) == once, "the scramble is the same every time");
    std::string upper = typed;
    AnsiUpper(upper.data());
    if (AllStorable(upper)) FUZZ_CHECK(AllStorable(once), "storable characters stay storable");

    // the stored value, as the prompt reads it from control.ini
    std::string stored((const char*)data + typedBytes, size - typedBytes);
    FuzzWriteFile(FuzzPath(), "[ScreenSaver]\nPassword=" + stored + "\n");
    char value[PasswordValueCapacity];
    INT n = ReadStoredPassword(value, sizeof value);
    FUZZ_CHECK(n >= 0 && n < PasswordValueCapacity && value[n] == 0, "the stored value fits its buffer");
    INT right = PasswordMatches(typed.c_str(), value);
    FUZZ_CHECK(right == 0 || right == 1, "the check answers 0 or 1");
    right = PasswordMatches(typed.c_str(), stored.c_str());
    FUZZ_CHECK(right == 0 || right == 1, "the check answers 0 or 1");

    // the typed text's own scramble is right in the old form, and the hash
    // is right exactly for the texts that scramble as "Moiray" does
    FUZZ_CHECK(PasswordMatches(typed.c_str(), once.c_str()) == 1, "a text matches its own scramble");
    std::string mine = Scrambled("Moiray"), theirs = once;
    AnsiUpper(mine.data());
    AnsiUpper(theirs.data());
    if (size % 16 == 0) // a hash check costs a tenth of a second: a sixteenth of the inputs
        FUZZ_CHECK(PasswordMatches(typed.c_str(), storedHash.c_str()) == (mine == theirs ? 1 : 0),
                   "the hash is right exactly for the scramble it was made from");
    return 0;
}
