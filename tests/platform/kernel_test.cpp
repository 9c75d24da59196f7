// Kernel services: the random generator, strings, the string table, local
// memory, the processor flags, debugger output and the single-copy lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/kernel/random.h"
#include "support/harness.h"

namespace {

// The test walks draws and states with one index, so both lists need the same length; states[i] is
// the whole generator state right after draw i.
struct DrawCase {
    WORD seed;
    std::vector<INT> draws;
    std::vector<DWORD> states;
};

// The third draw of seed 0 also loses its top bit: state 3539360597 is 54006 * 65536 + 23381, and
// 54006 without bit 31 of the state (32768) is 21238.
TEST(Random, FirstDrawsFollowTheFormula) {
    // seed 0: 0 * 214013 + 2531011 = 2531011 = 0x00269EC3, bits 16-30 = 0x26 = 38;
    //         2531011 * 214013 + 2531011 = 541666525054 = 126 * 2^32 + 505908858,
    //         505908858 = 0x1E278E7A, bits 16-30 = 0x1E27 = 7719.
    // seed 1: 214013 + 2531011 = 2745024 = 0x0029E2C0, bits 16-30 = 0x29 = 41;
    //         2745024 * 214013 + 2531011 = 587473092323 = 136 * 2^32 + 3357800067,
    //         3357800067 = 0xC8228883, bits 16-30 = 0x4822 = 18467 (bit 31 dropped).
    const DrawCase cases[] = {
        {0, {38, 7719, 21238}, {2531011u, 505908858u, 3539360597u}},
        {1, {41, 18467, 6334}, {2745024u, 3357800067u, 415139642u}},
    };
    for (const DrawCase& c : cases) {
        RandomSeed(c.seed);
        // Seeding only stores the number; the first multiplication belongs to the first draw.
        EXPECT_EQ(RandomState(), (DWORD)c.seed);
        for (size_t i = 0; i < c.draws.size(); i++) {
            EXPECT_EQ(RandomDraw(), c.draws[i]) << "seed " << c.seed << " draw " << i;
            // A draw shows only 15 bits of the state, so an error in the low half would pass
            // unseen here and spoil a later draw.
            EXPECT_EQ(RandomState(), c.states[i]) << "seed " << c.seed << " draw " << i;
        }
    }
}

TEST(Random, SeedIsSixteenBitsAndDrawsStayInRange) {
    // The largest seed has its top bit set: were it widened as a signed number, the state would
    // read 0xFFFFFFFF.
    RandomSeed(0xFFFF);
    EXPECT_EQ(RandomState(), 0xFFFFu);
    for (int i = 0; i < 100000; i++) {
        INT d = RandomDraw();
        // ASSERT ends the test at the first draw out of range, where EXPECT could print up to
        // 100000 failures.
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 32767);
    }
}

TEST(AnsiCase, UpperCaseMapsExactlyTheAnsiLetters) {
    // Code 0 is left out because it would make the text an empty string.
    for (int c = 1; c < 256; c++) {
        char text[2] = {(char)c, 0};
        AnsiUpper(text);
        int expected = c;
        // In the accented range two codes stay as they are: 0xF7 is the division sign, and 0xFF
        // minus 0x20 would land on 0xDF, the sharp s. Codes 0x80 to 0x9F must come back unchanged
        // too.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) expected = c - 0x20;
        // Where char is signed, 0xE0 would compare as -32, hence the cast to BYTE.
        EXPECT_EQ((BYTE)text[0], expected) << "character " << c;
    }
}

TEST(AnsiCase, LowerCaseIsTheReverse) {
    for (int c = 1; c < 256; c++) {
        char text[2] = {(char)c, 0};
        AnsiLower(text);
        int expected = c;
        // The mirror of the upper-case ranges: 0xD7 is the multiplication sign, and the range
        // stops at 0xDE so that the sharp s at 0xDF is not moved to 0xFF.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) expected = c + 0x20;
        EXPECT_EQ((BYTE)text[0], expected) << "character " << c;
    }
}

TEST(AnsiCase, SingleCharacterInThePointer) {
    // A pointer value that fits in the low 16 bits is taken as the character itself and never
    // followed; the converted character comes back the same way.
    EXPECT_EQ((uintptr_t)AnsiUpper((LPSTR)(uintptr_t)'q'), (uintptr_t)'Q');
    EXPECT_EQ((uintptr_t)AnsiUpper((LPSTR)(uintptr_t)0xE9), (uintptr_t)0xC9);
    EXPECT_EQ((uintptr_t)AnsiLower((LPSTR)(uintptr_t)'Q'), (uintptr_t)'q');
    // An array and not a pointer to a literal, since the text is changed in place and the same
    // address is returned.
    char s[] = "Saver \xE9t\xE9 \xF7 \xFF";
    EXPECT_EQ(AnsiUpper(s), s);
    EXPECT_STREQ(s, "SAVER \xC9T\xC9 \xF7 \xFF");
}

struct CompareCase {
    const char* a;
    const char* b;
    int caseless; // sign of lstrcmpi
    int exact;    // sign of lstrcmp
};

// Windows-1252 both ways: every code but the five unassigned ones is one
// Unicode character and back; those five and characters the code page
// lacks have no code.
TEST(CodePage, EveryAssignedCodeIsOneUnicodeCharacterAndBack) {
    const int unassigned[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int code = 0; code < 256; code++) {
        bool none = std::find(std::begin(unassigned), std::end(unassigned), code) != std::end(unassigned);
        DWORD u = PlatformUnicodeOfAnsi((BYTE)code);
        if (none) {
            EXPECT_EQ(u, 0u) << code;
            EXPECT_EQ(PlatformAnsiOfUnicode((DWORD)code), -1) << code; // the C1 control of that number
            continue;
        }
        // The round trip also proves that no two codes share a Unicode character: the second of
        // such a pair would come back as the first, or the other way round.
        EXPECT_EQ(PlatformAnsiOfUnicode(u), code) << code;
    }
    // The misses are told by -1 because 0 is a valid code. Cutting a character to its low byte
    // would wrongly turn 0x0141 into 0x41, the letter A, and 0x100 into 0.
    const struct {
        DWORD unicode;
        int code;
    } cases[] = {{0x20AC, 0x80}, {0x201E, 0x84}, {0x0152, 0x8C}, {0x0178, 0x9F}, {0xE9, 0xE9},
                 {0xDF, 0xDF},   {0x0141, -1},   {0x4E2D, -1},   {0x1F600, -1},  {0x100, -1}};
    for (const auto& c : cases) EXPECT_EQ(PlatformAnsiOfUnicode(c.unicode), c.code) << std::hex << c.unicode;
}

TEST(Strings, Comparisons) {
    // 0xF7 and 0xD7 lie 0x20 apart like a letter's two cases but are signs, so they differ even
    // without case. 0xE0 sorts after "a", which a comparison of signed chars would turn round.
    const CompareCase cases[] = {
        {"/s", "/S", 0, 1},     {"/c", "/s", -1, -1},   {"", "", 0, 0},
        {"s", "", 1, 1},        {"", "c", -1, -1},      {"Screen Saver.Moiray", "SCREEN SAVER.MOIRAY", 0, 1},
        {"\xE9", "\xC9", 0, 1}, {"\xF7", "\xD7", 1, 1}, {"abc", "abd", -1, -1},
        {"\xE0", "a", 1, 1},    {"-s", "/s", -1, -1},   {"s 1", "s", 1, 1},
    };
    // Only the sign of a comparison is checked, not its size, so results are brought down to -1, 0
    // or 1 first.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(sign(lstrcmpi(c.a, c.b)), c.caseless) << c.a << " / " << c.b;
        // Swapping the arguments has to flip the sign, so each row checks both orders.
        EXPECT_EQ(sign(lstrcmpi(c.b, c.a)), -c.caseless) << c.b << " / " << c.a;
        EXPECT_EQ(sign(lstrcmp(c.a, c.b)), c.exact) << c.a << " / " << c.b;
    }
    char buffer[16];
    EXPECT_EQ(lstrcpy(buffer, "copy"), buffer);
    EXPECT_STREQ(buffer, "copy");
    EXPECT_EQ(lstrlen(buffer), 4);
    EXPECT_EQ(lstrlen(nullptr), 0);
}

class Kernel : public PlatformTest {};

TEST_F(Kernel, LoadStringHonoursTheCapacity) {
    static const StringResource table[] = {{1001, "control.ini"}, {1007, "Screen Saver.Moiray"}, {5, ""}};
    PlatformSetStringTable(table, 3);
    struct Case {
        UINT id;
        INT capacity;
        const char* expected;
        INT length;
    };
    // The capacity counts the closing zero: the 11 characters of "control.ini" fit in 12, while 11
    // leaves room for 10, and 1 for the zero alone. A missing id (999) and a stored empty string
    // (5) give the same answer.
    const Case cases[] = {{1001, 13, "control.ini", 11},
                          {1001, 12, "control.ini", 11},
                          {1001, 11, "control.in", 10},
                          {1001, 1, "", 0},
                          {1007, 40, "Screen Saver.Moiray", 19},
                          {1007, 7, "Screen", 6},
                          {999, 20, "", 0},
                          {5, 20, "", 0}};
    for (const Case& c : cases) {
        char buffer[64];
        // The filler makes a stray write visible at buffer[capacity]; the largest capacity, 40,
        // keeps that index inside the 64 bytes.
        memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(LoadString(instance, c.id, buffer, c.capacity), c.length) << c.id << "/" << c.capacity;
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.capacity], 'X') << "nothing written past the capacity";
    }
}

TEST_F(Kernel, LocalMemory) {
    HLOCAL zeroed = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 1000);
    ASSERT_NE(zeroed, 0);
    BYTE* p = (BYTE*)LocalLock(zeroed);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; i++) ASSERT_EQ(p[i], 0) << i;
    p[999] = 7;
    // Locks are counted: this second one brings the count to 2, so the first unlock below still
    // reports a lock and the second reports none.
    EXPECT_EQ(LocalLock(zeroed), p) << "the same block";
    EXPECT_TRUE(LocalUnlock(zeroed)) << "still locked once";
    EXPECT_FALSE(LocalUnlock(zeroed));
    // LocalFree answers 0 on success and hands the handle back on failure, which is how the second
    // call shows that the block was already gone.
    EXPECT_EQ(LocalFree(zeroed), 0);
    EXPECT_EQ(LocalFree(zeroed), zeroed) << "freeing twice fails";
    EXPECT_EQ(LocalLock(zeroed), nullptr);
}

TEST_F(Kernel, AllocationsFailAfterTheGivenNumber) {
    PlatformFailAllocationsAfter(2);
    HLOCAL a = LocalAlloc(LPTR, 10);
    HLOCAL b = LocalAlloc(LPTR, 10);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(LocalAlloc(LPTR, 10), 0);
    // A second refusal shows that the limit stays in force once used up, and does not fail a
    // single call only.
    EXPECT_EQ(LocalAlloc(LPTR, 10), 0);
    // -1 lifts the limit; 0, further down, refuses the very next allocation.
    PlatformFailAllocationsAfter(-1);
    HLOCAL c = LocalAlloc(LPTR, 10);
    EXPECT_NE(c, 0);
    PlatformFailAllocationsAfter(0);
    EXPECT_EQ(LocalAlloc(LPTR, 1), 0);
    LocalFree(a);
    LocalFree(b);
    LocalFree(c);
}

TEST_F(Kernel, CoprocessorFlag) {
    EXPECT_TRUE(GetWinFlags() & WF_80x87);
    EXPECT_TRUE(GetWinFlags() & WF_PMODE);
    PlatformSetCoprocessor(0);
    EXPECT_FALSE(GetWinFlags() & WF_80x87);
    PlatformSetCoprocessor(1);
    EXPECT_TRUE(GetWinFlags() & WF_80x87);
}

TEST_F(Kernel, DebugOutputGoesToStandardError) {
    ::testing::internal::CaptureStderr();
    OutputDebugString("Could not allocate buffers");
    // The text arrives exactly as given, with no line end added.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Could not allocate buffers");
}

TEST_F(Kernel, PreviousInstanceWhileAnotherCopyHoldsTheLock) {
    // another copy of the program: a second open file description with the lock
    std::string lock = ProfilePath("moiray.lock");
    // flock ties a lock to the open file description, not to the process, so this separate open
    // conflicts with the platform's own just as another program's would.
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(PlatformPreviousInstance(), 0);
    close(fd);
}

TEST_F(Kernel, NoPreviousInstanceWhenAloneAndTheLockIsThenHeld) {
    EXPECT_EQ(PlatformPreviousInstance(), 0);
    // The first call keeps the lock, so a repeat that simply opened and locked the file anew would
    // meet its own lock and report another copy.
    EXPECT_EQ(PlatformPreviousInstance(), 0) << "asking again changes nothing";
    // Without O_CREAT the open succeeds only if the file is already there.
    int fd = open(ProfilePath("moiray.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the refusal come back at once; a plain LOCK_EX would wait for a lock this same
    // process holds.
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "this copy holds the lock";
    close(fd);
}

// The lock's folder and file under a umask that takes the owner's own bits
// are still its owner's to open (drwx------, -rw-------): the next copy
// opens the file and finds the lock held.
TEST_F(Kernel, TheLockIsItsOwnersWhateverTheUmask) {
    std::string dir = profileDir + "/config/moiray";
    setenv("MOIRAY_WINDIR", dir.c_str(), 1);
    // 0477 takes away the owner's read bit and everything from group and others: a folder asked
    // for as 0700 would get 0300, and a file asked for as 0600 would get 0200, which an ordinary
    // user could not open for reading.
    mode_t before = umask(0477);
    HINSTANCE previous = PlatformPreviousInstance();
    // The umask belongs to the whole process, so it is put back before any ASSERT can leave the
    // test.
    umask(before);
    EXPECT_EQ(previous, 0);
    struct stat st;
    ASSERT_EQ(stat((profileDir + "/config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir + "/moiray.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int fd = open((dir + "/moiray.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "this copy holds the lock";
    close(fd);
    setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
}

TEST_F(Kernel, ProcInstancesAndModules) {
    FARPROC proc = (FARPROC)&RandomSeed;
    // No thunk is made: the procedure comes back as its own instance, or as null while failures
    // are switched on.
    EXPECT_EQ(MakeProcInstance(proc, instance), proc);
    FreeProcInstance(proc);
    PlatformFailProcInstances(1);
    EXPECT_EQ(MakeProcInstance(proc, instance), nullptr);
    PlatformFailProcInstances(0);
    EXPECT_EQ(GetProcAddress((HINSTANCE)GetSystemMetrics(SM_PENWINDOWS), "RegisterPenApp"), nullptr);
}

TEST_F(Kernel, FarPointersCarryPointersInThirtyTwoBits) {
    int a = 1, b = 2;
    // A 64-bit address does not fit in 32 bits, so the value made here stands for the pointer
    // until it is released. Releasing one leaves the others valid, and 0 is kept for null.
    LPARAM pa = FarPointerMake(&a);
    LPARAM pb = FarPointerMake(&b);
    EXPECT_NE(pa, 0);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(FarPointerGet(pa), &a);
    EXPECT_EQ(FarPointerGet(pb), &b);
    FarPointerRelease(pa);
    EXPECT_EQ(FarPointerGet(pa), nullptr);
    EXPECT_EQ(FarPointerGet(pb), &b);
    EXPECT_EQ(FarPointerMake(nullptr), 0);
}

} // namespace

// Our text as other programs read it from the clipboard, in UTF-8 and in
// ISO 8859-1 (X11's STRING).
TEST(ClipboardText, OurTextGoesOutInTheTypeAsked) {
    // The euro's literal is split before the 5 because a hex escape takes every hex digit that
    // follows, and "\x805" would be one oversized character.
    static const struct {
        const char* text; // Windows-1252
        const char* utf8;
        const char* latin1;
        const char* what;
    } cases[] = {
        {"Calm Sea", "Calm Sea", "Calm Sea", "ASCII is the same in both"},
        {"Caf\xE9", "Caf\xC3\xA9", "Caf\xE9", "e with acute"},
        {"\x80"
         "5",
         "\xE2\x82\xAC"
         "5",
         "?5", "the euro sign, which ISO 8859-1 lacks"},
        {"\x81", "?", "?", "one of the five codes that stand for no character"},
        {"a\r\nb", "a\r\nb", "a\r\nb", "line ends as they are"},
    };
    for (const auto& c : cases) {
        // 64 bytes are ample: a Windows-1252 character takes at most three bytes in UTF-8, and the
        // longest text here has eight characters.
        char out[64];
        size_t n = PlatformClipboardBytes(c.text, 0, out);
        EXPECT_EQ(std::string(out, n), c.utf8) << c.what;
        n = PlatformClipboardBytes(c.text, 1, out);
        EXPECT_EQ(std::string(out, n), c.latin1) << c.what << " (STRING)";
    }
}

// Another program's text as the edit boxes take it.
TEST(ClipboardText, TheirTextComesInAsWindows1252) {
    // Each character that cannot be converted becomes a single question mark, however many bytes
    // it had: omega's two and the four of the last plane's example alike. A broken sequence must
    // not swallow the plain letter after it.
    static const struct {
        const char* bytes;
        int latin1;
        const char* text;
        const char* what;
    } cases[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC"
         "5",
         0,
         "Caf\xE9 \x80"
         "5",
         "UTF-8's e with acute and euro sign"},
        {"\xCE\xA9mega", 0, "?mega", "omega, which the code page lacks"},
        {"\xF0\x9F\x8C\x8A!", 0, "?!", "a character beyond the first plane"},
        {"\x80x", 0, "?x", "a continuation byte without its lead"},
        {"ab\xC3", 0, "ab?", "a character cut short at the end"},
        {"\xC3x", 0, "?x", "a lead byte without its continuation"},
        {"Caf\xE9", 1, "Caf\xE9", "STRING's e with acute"},
        {"\x85", 1, "?", "a C1 control of ISO 8859-1, which the code page lacks"},
        {"one\ntwo", 0, "one\ntwo", "line ends as they are"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        int n = PlatformClipboardText(c.bytes, strlen(c.bytes), c.latin1, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, (size_t)n), c.text) << c.what;
        // The returned length leaves out the closing zero, which has to stand right behind the
        // text.
        EXPECT_EQ(buffer[n], 0) << c.what;
    }
}

// The buffer's room is kept, and a zero in what came ends the text.
TEST(ClipboardText, TheBufferIsNeverOverrun) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(PlatformClipboardText("abcdef", 6, 0, buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    // The room is counted in converted characters, not in bytes received: six bytes are two euro
    // signs, of which one (0x80) fits beside the closing zero.
    EXPECT_EQ(PlatformClipboardText("\xE2\x82\xAC\xE2\x82\xAC", 6, 0, buffer, 2), 1);
    EXPECT_STREQ(buffer, "\x80");
    // The braces add no closing zero, so the length 3 is passed by hand and the zero inside is
    // what ends the text.
    static const char withZero[] = {'a', 0, 'b'};
    EXPECT_EQ(PlatformClipboardText(withZero, 3, 0, buffer, 4), 1);
    EXPECT_STREQ(buffer, "a");
    // With no room even for the closing zero, the answer is length 0.
    EXPECT_EQ(PlatformClipboardText("a", 1, 0, buffer, 0), 0);
}
