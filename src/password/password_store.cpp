// The password store: the value of "Password" in section "ScreenSaver" of
// control.ini, shared by every saver of the system.
//
// The value is a salted, slow crypt(3) hash (yescrypt, through libxcrypt) of
// the scrambled password upper-cased. The scrambled text alone could be
// turned back into the password by anyone who reads control.ini; the hash
// cannot. Hashing the scrambled text, upper-cased, keeps the meaning of the
// check: the typed text is scrambled and compared without regard to case.
// A value that is not such a hash is taken as a scrambled text of the old
// form and compared as the scrambled texts always were, so an existing
// control.ini keeps working until the next password is set.
#include <crypt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/records.h"
#include "password/password.h"

static_assert(PasswordValueCapacity > CRYPT_OUTPUT_SIZE, "a read of the stored value takes a whole hash");

// The first at most 20 characters of text into buffer (PasswordCapacity bytes).
static void CopyPassword(LPSTR buffer, LPCSTR text) {
    INT n = 0;
    if (text)
        for (; n < PasswordMaxLength && text[n]; n++) buffer[n] = text[n];
    buffer[n] = 0;
}

// The value is a hash the library can check: a method prefix, longer than
// any password of the old form, of a method it knows.
static int IsHash(LPCSTR stored) {
    if (stored[0] != '$' || strlen(stored) <= (size_t)PasswordMaxLength) return 0;
    int kind = crypt_checksalt(stored);
    return kind == CRYPT_SALT_OK || kind == CRYPT_SALT_METHOD_LEGACY;
}

// Equal texts, compared in a time that depends on their length only.
static int SameText(LPCSTR a, LPCSTR b) {
    size_t n = strlen(a);
    if (n != strlen(b)) return 0;
    unsigned char difference = 0;
    for (size_t i = 0; i < n; i++) difference |= (unsigned char)(a[i] ^ b[i]);
    return difference == 0;
}

// crypt_ra's work area, cleared before it is given back.
static void FreeCryptData(void* data, int size) {
    if (!data) return;
    explicit_bzero(data, (size_t)size);
    free(data);
}

INT ReadStoredPassword(LPSTR buffer, INT capacity) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;
    return GetPrivateProfileString(SaverStrings.passwordSection, SaverStrings.passwordKey, "", buffer, capacity,
                                   SaverStrings.fileName);
}

INT PasswordMatches(LPCSTR typed, LPCSTR stored) {
    if (!stored) stored = "";
    char scrambled[PasswordCapacity];
    CopyPassword(scrambled, typed);
    ScramblePassword(scrambled);
    INT right = 0;
    if (IsHash(stored)) {
        AnsiUpper(scrambled);
        void* data = 0;
        int size = 0;
        const char* hash = crypt_ra(scrambled, stored, &data, &size);
        right = hash && SameText(hash, stored) ? 1 : 0;
        FreeCryptData(data, size);
    } else {
        char old[PasswordCapacity];
        CopyPassword(old, stored);
        right = lstrcmpi(scrambled, old) == 0 ? 1 : 0;
    }
    explicit_bzero(scrambled, sizeof scrambled);
    return right;
}

INT StorePassword(LPCSTR plain) {
    if (!plain || !plain[0]) {
        if (WritePrivateProfileString(SaverStrings.passwordSection, SaverStrings.passwordKey, "",
                                      SaverStrings.fileName))
            return 1;
        fprintf(stderr, "moiray: control.ini could not be written; the stored password is unchanged\n");
        return 0;
    }
    char phrase[PasswordCapacity];
    CopyPassword(phrase, plain);
    ScramblePassword(phrase);
    AnsiUpper(phrase);
    INT hashed = 0, stored = 0;
    char* salt = crypt_gensalt_ra("$y$", 0, 0, 0);
    if (salt) {
        void* data = 0;
        int size = 0;
        const char* hash = crypt_ra(phrase, salt, &data, &size);
        if (hash && hash[0] == '$') {
            hashed = 1;
            stored = WritePrivateProfileString(SaverStrings.passwordSection, SaverStrings.passwordKey, hash,
                                               SaverStrings.fileName)
                         ? 1
                         : 0;
        }
        FreeCryptData(data, size);
        free(salt);
    }
    explicit_bzero(phrase, sizeof phrase);
    if (!hashed)
        fprintf(stderr, "moiray: the new password could not be hashed; the stored password is unchanged\n");
    else if (!stored)
        fprintf(stderr, "moiray: control.ini could not be written; the stored password is unchanged\n");
    return stored;
}
