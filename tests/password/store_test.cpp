// The password store: a salted yescrypt hash of the scrambled password in
// control.ini, the old scrambled form still accepted, and the empty value
// that means no password.
#include <crypt.h>

#include <cstring>
#include <string>

#include "password/password_fixture.h"

namespace {

std::string Lower(std::string text) {
    AnsiLower(text.data());
    return text;
}

TEST_F(PasswordTest, StoredValueIsAHashWithoutThePasswordOrItsScrambledText) {
    ASSERT_EQ(StorePassword("Secret7"), 1);
    std::string value = StoredValue();
    EXPECT_EQ(value.rfind("$y$", 0), 0u) << value;
    EXPECT_GT(value.size(), 40u);
    std::string file = Lower(ReadFile(ProfilePath()));
    EXPECT_NE(file.find("[screensaver]"), std::string::npos) << file;
    EXPECT_EQ(file.find("secret7"), std::string::npos) << file;
    std::string scrambled = Scrambled("Secret7");
    ASSERT_EQ(scrambled.size(), 7u);
    EXPECT_EQ(file.find(Lower(scrambled)), std::string::npos) << file;
}

TEST_F(PasswordTest, TwoStoresOfOnePasswordDifferAndBothVerify) {
    ASSERT_EQ(StorePassword("Secret7"), 1);
    std::string first = StoredValue();
    ASSERT_EQ(StorePassword("Secret7"), 1);
    std::string second = StoredValue();
    EXPECT_NE(first, second);
    struct Case {
        const char* typed;
        INT right;
    } cases[] = {
        {"Secret7", 1}, {"secret7", 1}, {"SECRET7", 1},  {"sEcReT7", 1},
        {"Secret8", 0}, {"Secret", 0},  {"Secret77", 0}, {"", 0},
    };
    for (const std::string& value : {first, second})
        for (const Case& c : cases) EXPECT_EQ(PasswordMatches(c.typed, value.c_str()), c.right) << c.typed;
}

// A control.ini written before the hash keeps its scrambled value: it is
// compared as scrambled texts always were, without regard to case, and the
// next password set replaces it with a hash.
TEST_F(PasswordTest, OldScrambledFormStillVerifies) {
    std::string old = Scrambled("Hello");
    ASSERT_EQ(old.size(), 5u);
    SetStoredValue(old);
    ASSERT_EQ(StoredValue(), old);
    EXPECT_EQ(PasswordMatches("hello", StoredValue().c_str()), 1);
    EXPECT_EQ(PasswordMatches("HELLO", StoredValue().c_str()), 1);
    EXPECT_EQ(PasswordMatches("hellp", StoredValue().c_str()), 0);
    EXPECT_EQ(PasswordMatches("", StoredValue().c_str()), 0);
    // the stored text in other case matches as well
    EXPECT_EQ(PasswordMatches("hello", Lower(old).c_str()), 1);
    // of a longer value, the first 20 characters count
    std::string twenty = Scrambled("abcdefghijklmnopqrst");
    EXPECT_EQ(PasswordMatches("ABCDEFGHIJKLMNOPQRST", (twenty + "xyz").c_str()), 1);
    ASSERT_EQ(StorePassword("Hello"), 1);
    EXPECT_EQ(StoredValue().rfind("$y$", 0), 0u);
    EXPECT_EQ(PasswordMatches("hello", StoredValue().c_str()), 1);
}

// Another method's hash, longer than 100 characters, is read and checked whole.
TEST_F(PasswordTest, AHashOfMoreThanAHundredCharactersIsReadWhole) {
    std::string phrase = Scrambled("Longer1");
    AnsiUpper(phrase.data());
    char* salt = crypt_gensalt_ra("$6$", 0, 0, 0);
    ASSERT_NE(salt, nullptr);
    void* data = 0;
    int size = 0;
    const char* made = crypt_ra(phrase.c_str(), salt, &data, &size);
    ASSERT_NE(made, nullptr);
    std::string hash = made;
    free(data);
    free(salt);
    ASSERT_GT(hash.size(), 100u);
    SetStoredValue(hash);
    char value[PasswordValueCapacity];
    EXPECT_EQ(ReadStoredPassword(value, sizeof value), (INT)hash.size());
    EXPECT_EQ(std::string(value), hash);
    EXPECT_EQ(PasswordMatches("longer1", value), 1);
    EXPECT_EQ(PasswordMatches("longer2", value), 0);
    // cut anywhere, the hash no longer verifies
    EXPECT_EQ(PasswordMatches("longer1", hash.substr(0, 64).c_str()), 0);
}

TEST_F(PasswordTest, AnEmptyValueMeansNoPassword) {
    EXPECT_EQ(StoredValue(), "");
    EXPECT_EQ(PasswordMatches("", ""), 1);
    EXPECT_EQ(PasswordMatches("a", ""), 0);
    ASSERT_EQ(StorePassword("Secret7"), 1);
    ASSERT_EQ(StorePassword(""), 1);
    EXPECT_EQ(StoredValue(), "");
    EXPECT_NE(ReadFile(ProfilePath()).find("Password="), std::string::npos);
    EXPECT_EQ(PasswordMatches("", StoredValue().c_str()), 1);
    EXPECT_EQ(PasswordMatches("Secret7", StoredValue().c_str()), 0);
}

// Values that are not hashes the library knows are taken as the old form.
TEST_F(PasswordTest, WhatCountsAsAHash) {
    struct Case {
        std::string stored;
        const char* typed;
        INT right;
    } cases[] = {
        // too short for a hash: an old scrambled text that happens to start with '$'
        {"$y$", "x", 0},
        // a hash prefix of an unknown method: compared as scrambled text, so never
        // right for a password whose scramble differs
        {"$zz$aaaaaaaaaaaaaaaaaaaaaaaa", "aaaa", 0},
        // a yescrypt value cut short fails the check, it is no password
        {"$y$j9T$abcdefghijklmnopqrstuv", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PasswordMatches(c.typed, c.stored.c_str()), c.right) << c.stored;
}

// A hash says its own cost. Up to a few tenths of a second of it, per
// method, the hash is worked out; a dearer one, or a method without a known
// cost, is never right and is refused at once (worked out, the dear ones
// here would hold the prompt for hours or days, or take a gigabyte: this
// test would time out).
TEST_F(PasswordTest, AHashOfADearCostOrAnUnknownCostIsNeverRight) {
    std::string scrambled = Scrambled("Secret7");
    AnsiUpper(scrambled.data());
    // crypt_gensalt's counts: yescrypt's 7 is 64 MiB ("jBT"), 8 is 128 MiB
    struct Case {
        const char* method;
        unsigned long count;
        INT right;
    } made[] = {{"$y$", 0, 1},    {"$y$", 1, 1},    {"$y$", 7, 1},    {"$y$", 8, 0},   {"$6$", 0, 1},
                {"$6$", 5000, 1}, {"$5$", 1000, 1}, {"$2b$", 4, 1},   {"$2b$", 13, 0}, {"$1$", 0, 1},
                {"$gy$", 1, 1},   {"$7$", 0, 0},    {"$sha1$", 0, 0}, {"$md5", 0, 0}};
    for (const Case& c : made) {
        char* salt = crypt_gensalt_ra(c.method, c.count, 0, 0);
        ASSERT_NE(salt, nullptr) << c.method << c.count;
        // a dear hash is not worked out here either: its salt and a made-up
        // checksum say its cost all the same
        std::string hash = c.right ? crypt(scrambled.c_str(), salt) : std::string(salt) + std::string(43, 'a');
        free(salt);
        EXPECT_EQ(PasswordMatches("Secret7", hash.c_str()), c.right) << hash;
    }
    const char* dear[] = {
        "$2b$31$abcdefghijklmnopqrstuu0123456789012345678901234567891",
        "$6$rounds=999999999$salt$0123456789012345678901234567890123456789012",
        "$y$jFT$abcdefghijklmnop$0123456789012345678901234567890123456789012",
        "$y$j9T.$abcdefghijklmnop$0123456789012345678901234567890123456789012", // parameters of no count
    };
    for (const char* stored : dear) EXPECT_EQ(PasswordMatches("Secret7", stored), 0) << stored;
}

} // namespace
