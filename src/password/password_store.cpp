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

// A hash says its own cost, and the check pays it: at bcrypt's cost 31,
// 10^9 rounds of SHA-512 or yescrypt's 1 GiB it would hold the prompt for
// days or take gigabytes. So a stored hash is worked out only when its
// method is one of these and its cost at most the one given, each about a
// few tenths of a second (StorePassword's own yescrypt is count 5, 16 MiB).
enum HashCostRule {
    CostFixed,      // one cost for every hash of the method
    CostRounds,     // "rounds=N$" after the prefix, 5000 without it
    CostTwoDigits,  // the two digits after the prefix (bcrypt's log2 rounds)
    CostSaltCounts, // the parameters crypt_gensalt gives for the counts 1 ... most
};

static const struct {
    const char* prefix;
    HashCostRule rule;
    unsigned long most;
} HashCosts[] = {
    {"$y$", CostSaltCounts, 7},  {"$gy$", CostSaltCounts, 7}, {"$6$", CostRounds, 500000}, {"$5$", CostRounds, 500000},
    {"$2b$", CostTwoDigits, 12}, {"$2a$", CostTwoDigits, 12}, {"$2y$", CostTwoDigits, 12}, {"$1$", CostFixed, 0},
};

// 1 when the hash stored (of a method the library knows) costs no more
// than HashCosts allows its method; 0 for a dearer one or another method.
static int HashCostAllowed(LPCSTR stored) {
    for (const auto& m : HashCosts) {
        size_t n = strlen(m.prefix);
        if (strncmp(stored, m.prefix, n) != 0) continue;
        const char* p = stored + n;
        switch (m.rule) {
        case CostFixed: return 1;
        case CostRounds: {
            if (strncmp(p, "rounds=", 7) != 0) return 1;
            char* end = 0;
            unsigned long rounds = strtoul(p + 7, &end, 10);
            return end && *end == '$' && p[7] >= '0' && p[7] <= '9' && rounds <= m.most;
        }
        case CostTwoDigits:
            return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9' && p[2] == '$' &&
                   (unsigned long)((p[0] - '0') * 10 + (p[1] - '0')) <= m.most;
        case CostSaltCounts: {
            const char* end = strchr(p, '$');
            if (!end) return 0;
            size_t length = (size_t)(end - p);
            for (unsigned long count = 1; count <= m.most; count++) {
                char* salt = crypt_gensalt_ra(m.prefix, count, 0, 0);
                int same =
                    salt && strlen(salt) > n + length && strncmp(salt + n, p, length) == 0 && salt[n + length] == '$';
                free(salt);
                if (same) return 1;
            }
            return 0;
        }
        }
    }
    return 0;
}

enum StoredKindResult { StoredOldForm = 0, StoredHash = 1, StoredHashRefused = -1 };

// What the stored value is: a hash the library can check (a method prefix,
// longer than any password of the old form, of a method it knows), which
// is worked out when HashCostAllowed and refused otherwise; or the old form.
static int StoredKind(LPCSTR stored) {
    if (stored[0] != '$' || strlen(stored) <= (size_t)PasswordMaxLength) return StoredOldForm;
    int kind = crypt_checksalt(stored);
    if (kind != CRYPT_SALT_OK && kind != CRYPT_SALT_METHOD_LEGACY) return StoredOldForm;
    return HashCostAllowed(stored) ? StoredHash : StoredHashRefused;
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
    int kind = StoredKind(stored);
    if (kind == StoredHashRefused) {
        static int said = 0;
        if (!said)
            fprintf(stderr, "moiray: the stored password is a hash of a method or cost this program does not work "
                            "out; it is never right\n");
        said = 1;
    } else if (kind == StoredHash) {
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
