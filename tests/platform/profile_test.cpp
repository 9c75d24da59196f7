// Profile files: reading with defaults, writing that keeps everything else,
// deletion, writes that fail without harm, and paths that are not settings
// files (FIFOs, devices, sockets, directories, files too large to be one).
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.h"

namespace {

// Checks the profile calls by writing an exact control.ini, making one call and comparing the
// value, the file's bytes, its mode or the folder's list of names. The calls find their folder
// through MOIRAY_WINDIR, so a test that points it elsewhere puts profileDir back before it ends.
// Tests of locking, permissions and memory fork a child, which reports through its exit status
// because a failed expectation there would not reach the parent's results. Where a write must
// fail, the old file must be unchanged and no temporary file may stay behind.
class Profile : public PlatformTest {
protected:
    std::string Read(const char* section, const char* key, const char* def = "<none>", INT capacity = 256) {
        std::vector<char> buffer((size_t)capacity + 8, 'X');
        INT n = GetPrivateProfileString(section, key, def, buffer.data(), capacity, "control.ini");
        EXPECT_EQ((size_t)n, strlen(buffer.data()));
        return std::string(buffer.data());
    }
    std::string Contents() { return ReadFile(ProfilePath()); }
    // The names are sorted because readdir gives them in no fixed order. A folder that can't be
    // opened gives an empty list, the same as an empty folder.
    std::vector<std::string> DirectoryEntries(const std::string& dir) {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        if (!d) return names;
        while (struct dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(Read("Screen Saver.Moiray", "Waves", "2"), "2");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Moiray", "Waves", 2, "control.ini"), 2u);
    WriteFile(ProfilePath(), "[Other]\nWaves=9\n");
    EXPECT_EQ(Read("Screen Saver.Moiray", "Waves", "2"), "2") << "missing section";
    EXPECT_EQ(GetPrivateProfileInt("Other", "Rate", 38, "control.ini"), 38u) << "missing key";
    EXPECT_EQ(GetPrivateProfileInt("Other", "Waves", 2, "control.ini"), 9u);
    // A null default counts as empty text, so a missing key reads as "".
    EXPECT_EQ(Read("Other", "Rate", nullptr), "") << "no default at all";
}

TEST_F(Profile, SectionsAndKeysIgnoreCaseAndBlanks) {
    WriteFile(ProfilePath(), "[Screen Saver.Moiray]\n  Waves = 7  \nRATE=50\n");
    EXPECT_EQ(Read("screen saver.MOIRAY", "waves"), "7");
    EXPECT_EQ(GetPrivateProfileInt("SCREEN SAVER.MOIRAY", "Rate", 0, "control.ini"), 50u);
    // the names asked for compare without their blanks too, so that a key
    // written with blanks around its name is read, and changed, again
    EXPECT_EQ(Read(" Screen Saver.Moiray\t", "\tWaves "), "7");
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", "\tTweak", "9", "control.ini"));
    EXPECT_EQ(Read("Screen Saver.Moiray", "\tTweak"), "9");
    ASSERT_TRUE(WritePrivateProfileString(" New ", " k ", "1", "control.ini"));
    ASSERT_TRUE(WritePrivateProfileString(" New ", " k ", "2", "control.ini"));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", " Waves", "8", "control.ini"));
    // Changing a value keeps the line up to and including its "=", blanks and all, and replaces
    // the rest: "  Waves = 7  " becomes "  Waves =8". New names go into the file just as they were
    // passed, as "[ New ]" shows, and the second write of " k " changes the first one's line
    // instead of adding another.
    EXPECT_EQ(Contents(), "[Screen Saver.Moiray]\n  Waves =8\nRATE=50\n\tTweak=9\n\n[ New ]\n k =2\n");
    EXPECT_EQ(Read("new", "K"), "2");
}

TEST_F(Profile, SectionsAreFoundWhateverTheLinesAroundThem) {
    struct Case {
        const char* text;
        const char* expected; // the value of k in [S]
    };
    // A header must be the first thing on its line, after spaces or tabs at most. "v=[S]" and "x
    // [S]" are therefore not headers, and neither is one after a stray CR or one without its "]".
    // The line "[[T]" does begin another section, so k=9 is no longer in [S].
    const Case cases[] = {
        {"\n\n\r\n\n[S]\n\r\n\n\nk=1\n", "1"},
        {"  \t[S]\n  k = 2\n", "2"},
        {"[T]\nv=[S]\nk=3\n", "<none>"},
        {"[T]\nx [S]\nk=4\n", "<none>"},
        {"[T]\n\r[S]\nk=5\n", "<none>"},
        {"[T]\nk=6\n[S\nk=7\n", "<none>"},
        {"[T]\nk=8\n[S]", "<none>"},
        {"[S]\n[[T]\nk=9\n", "<none>"},
        {"[T]\n[S]\n\n  \n\t\r\nk=10\r\n[U]\nk=11\n", "10"},
        {"[S]\r\n\r\n\r\n", "<none>"},
    };
    for (const Case& c : cases) {
        WriteFile(ProfilePath(), c.text);
        EXPECT_EQ(Read("S", "k"), c.expected) << c.text;
    }
}

TEST_F(Profile, FirstSectionAndFirstKeyOfANameCount) {
    WriteFile(ProfilePath(), "[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(Read("A", "k"), "1");
    // The names match without regard to case, yet the later [a] isn't joined to the first [A], so
    // its j stays out of reach.
    EXPECT_EQ(Read("A", "j"), "<none>") << "the second [a] is not searched";
}

TEST_F(Profile, CommentsAreNotKeys) {
    WriteFile(ProfilePath(), "[A]\n;k=1\nk=2\n");
    EXPECT_EQ(Read("A", "k"), "2");
    // Asking for ";k" by name doesn't find the comment line either.
    EXPECT_EQ(Read("A", ";k"), "<none>");
}

TEST_F(Profile, LongValuesAreCutToTheCapacity) {
    WriteFile(ProfilePath(), "[A]\nk=abcdefgh\n");
    struct Case {
        INT capacity;
        const char* expected;
    };
    // The capacity counts the terminator: 4 gives "abc", 8 still loses the last letter, and 9 is
    // the first that holds all eight.
    const Case cases[] = {{1, ""}, {2, "a"}, {4, "abc"}, {8, "abcdefg"}, {9, "abcdefgh"}, {50, "abcdefgh"}};
    for (const Case& c : cases) EXPECT_EQ(Read("A", "k", "", c.capacity), c.expected) << c.capacity;
    EXPECT_EQ(Read("A", "missing", "default", 4), "def") << "the default is cut too";
    char untouched = 'Z';
    // A capacity of 0 leaves no room even for the terminator, so the buffer must not be touched.
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", &untouched, 0, "control.ini"), 0);
    EXPECT_EQ(untouched, 'Z');
}

TEST_F(Profile, IntegerTextIsReadAsDocumented) {
    struct Case {
        const char* text;
        UINT expected;
    };
    // Leading blanks and one minus sign are taken, then digits up to the first other character,
    // and the result is kept to 16 bits. So -1 gives 65535, 70000 gives 70000 - 65536 = 4464, and
    // 4294967297, which is 65536 * 65536 + 1, gives 1. Text with no digit where the number should
    // start gives the default 99, and "+5" and "- 5" are among these. "0x1F" stops at the x and
    // gives 0.
    const Case cases[] = {
        {"7", 7},        {"  42", 42},     {"007", 7},   {"12abc", 12},     {"3 4", 3},  {"-1", 65535},
        {" -3 ", 65533}, {"65535", 65535}, {"65536", 0}, {"70000", 4464},   {"abc", 99}, {"", 99},
        {"-", 99},       {"+5", 99},       {"0x1F", 0},  {"4294967297", 1}, {"- 5", 99},
    };
    for (const Case& c : cases) {
        WriteFile(ProfilePath(), std::string("[S]\nn=") + c.text + "\n");
        EXPECT_EQ(GetPrivateProfileInt("S", "n", 99, "control.ini"), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(GetPrivateProfileInt("S", "absent", -2, "control.ini"), 65534u) << "the default as 16 bits";
}

TEST_F(Profile, WriteCreatesTheFileForItsOwnerOnly) {
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", "Waves", "2", "control.ini"));
    EXPECT_EQ(Contents(), "[Screen Saver.Moiray]\nWaves=2\n");
    struct stat st;
    ASSERT_EQ(stat(ProfilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(DirectoryEntries(profileDir), (std::vector<std::string>{"control.ini"})) << "no temporary file left";
}

TEST_F(Profile, WriteCreatesTheDirectoryForItsOwnerOnly) {
    // Neither "deeper" nor "moiray" exists yet, so the write has to make both levels before the
    // file.
    std::string dir = profileDir + "/deeper/moiray";
    setenv("MOIRAY_WINDIR", dir.c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", "control.ini"));
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFile(dir + "/control.ini"), "[S]\nk=v\n");
    setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
}

// Under a umask that takes the owner's own bits the folders a write makes
// are still drwx------ and a new control.ini -rw-------, so that the next
// write can make its file there and the settings can be read back; the
// others' bits stay off whatever the umask leaves.
TEST_F(Profile, WhatAWriteMakesIsItsOwnersWhateverTheUmask) {
    const mode_t umasks[] = {0277, 0477, 0700, 0777, 0077, 0022, 0000};
    for (mode_t mask : umasks) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        // The number is printed in decimal, so umask 0277 works in "u191". Each mask gets a tree
        // of its own, and no folder made under another mask can help it.
        std::string top = profileDir + "/u" + std::to_string(mask);
        std::string dir = top + "/config/moiray";
        setenv("MOIRAY_WINDIR", dir.c_str(), 1);
        // The umask belongs to the whole process, so it is changed only around the two writes and
        // put back before any check can leave the function.
        mode_t before = umask(mask);
        BOOL first = WritePrivateProfileString("S", "k", "1", "control.ini");
        // The second write has to open the folder, read the file and replace it, so it fails if
        // the first one left a mode that shuts out the owner.
        BOOL second = WritePrivateProfileString("S", "k", "2", "control.ini");
        umask(before);
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        // Every level the write made is checked, not just the last, because a parent without the
        // owner's bits would block the way to the rest.
        for (const std::string& d : {top, top + "/config", dir}) {
            struct stat st;
            ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
        }
        struct stat st;
        ASSERT_EQ(stat((dir + "/control.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadFile(dir + "/control.ini"), "[S]\nk=2\n");
    }
    setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
}

// A folder that does not let its owner make a file in it (one that an
// earlier version made under such a umask, or the user's own choice, kept
// as it is) fails the write and says why on stderr. Root may write
// anywhere, so as root the write runs as another user, in a child process.
TEST_F(Profile, AFolderItsOwnerCannotWriteInFailsTheWriteAndSaysWhy) {
    std::string dir = profileDir + "/locked";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    WriteFile(dir + "/control.ini", "[S]\nk=1\n");
    chmod((dir + "/control.ini").c_str(), 0600);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child's exit status tells the cases apart: 0 when the write was refused as expected, 1
    // when it succeeded, 3 when the setup failed. Its stderr goes into the pipe so that the parent
    // can compare the exact message.
    if (child == 0) {
        close(report[0]);
        dup2(report[1], 2);
        if (geteuid() == 0) {
            const uid_t nobody = 65534;
            // The files are given away while the child is still root, and the group is changed
            // before the user, because after setuid it no longer has the right to do either.
            if (chown(profileDir.c_str(), nobody, nobody) != 0 || chown(dir.c_str(), nobody, nobody) != 0 ||
                chown((dir + "/control.ini").c_str(), nobody, nobody) != 0 || setgid(nobody) != 0 ||
                setuid(nobody) != 0)
                _exit(3);
        }
        // Mode 0500 lets the owner list and enter the folder but not create anything in it. It is
        // set after the change of user, when the child owns the folder.
        if (chmod(dir.c_str(), 0500) != 0) _exit(3);
        setenv("MOIRAY_WINDIR", dir.c_str(), 1);
        BOOL ok = WritePrivateProfileString("S", "k", "2", "control.ini");
        // _exit leaves at once, without running the exit handlers and static destructors the child
        // copied from the test program.
        _exit(ok ? 1 : 0);
    }
    // The parent must close its own copy of the write end, or the loop below would never see the
    // end of the pipe.
    close(report[1]);
    std::string said;
    char buffer[512];
    // The pipe is read to its end before waitpid, so a child with much to say can't block on a
    // full pipe while the parent waits for it.
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, (size_t)n);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "the child could not become another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write succeeded in a folder its owner cannot write in";
    EXPECT_EQ(said, "moiray: " + dir + "/control.ini was not written: its folder does not let its owner make a " +
                        "file there (Permission denied)\n");
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(ReadFile(dir + "/control.ini"), "[S]\nk=1\n") << "left as it was";
}

TEST_F(Profile, RewritingKeepsTheModeOfAnExistingFile) {
    WriteFile(ProfilePath(), "[S]\nk=1\n");
    // 0644 differs from the 0600 a new file gets, so the check fails if a rewrite puts a freshly
    // made file in place without copying the mode.
    chmod(ProfilePath().c_str(), 0644);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    struct stat st;
    ASSERT_EQ(stat(ProfilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Profile, RewritingKeepsTheOwnerWhereTheWriterMay) {
    if (geteuid() != 0) GTEST_SKIP() << "only a privileged writer can keep another user's ownership";
    WriteFile(ProfilePath(), "[S]\nk=1\n");
    // Only root may give a file to another user. The two ids merely have to differ from the
    // writer's own.
    ASSERT_EQ(chown(ProfilePath().c_str(), 1234, 5678), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    struct stat st;
    ASSERT_EQ(stat(ProfilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

// The sections end their lines in LF except the last, which uses CR LF, and there are comments,
// blank lines and a value that is not plain text. Comparing the whole file afterwards shows a
// change to any of these.
static const char* Original = "; the desktop's settings\n"
                              "[ScreenSaver]\n"
                              "Password=\xA7\x12z\n"
                              "\n"
                              "[Screen Saver.Moiray]\n"
                              "Waves = 5\n"
                              "; a comment inside\n"
                              "SAVED_0=Default,2,38,21,30,20,4,1\n"
                              "\n"
                              "[Colors]\r\n"
                              "Background=0 0 0\r\n";

// One write and the whole file it should leave. A null value deletes the key, and a null key
// deletes the section.
struct WriteCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
};

TEST_F(Profile, WritesChangeOnlyTheirLine) {
    const std::string o = Original;
    // Builds an expected file by swapping the first occurrence of from in Original, so from has to
    // be copied exactly from that text.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = o;
        size_t at = s.find(from);
        return s.substr(0, at) + to + s.substr(at + from.size());
    };
    // A new key goes after the section's last line that isn't blank, so the empty line before the
    // next header stays where it was. A new section is set off by a blank line and takes the
    // ending of the file's last line, here CR LF although the file starts with LF. Deleting
    // something that isn't there succeeds and leaves every byte alone.
    const WriteCase cases[] = {
        {"change a value", "screen saver.moiray", "WAVES", "9", replace("Waves = 5\n", "Waves =9\n")},
        {"add a key after the section's last line", "Screen Saver.Moiray", "Rate", "38",
         replace("SAVED_0=Default,2,38,21,30,20,4,1\n", "SAVED_0=Default,2,38,21,30,20,4,1\nRate=38\n")},
        {"add a section at the end, in the last line's ending", "New", "k", "v", o + "\r\n[New]\r\nk=v\r\n"},
        {"delete a key", "Screen Saver.Moiray", "SAVED_0", nullptr, replace("SAVED_0=Default,2,38,21,30,20,4,1\n", "")},
        {"delete a section", "Screen Saver.Moiray", nullptr, nullptr,
         replace("[Screen Saver.Moiray]\nWaves = 5\n; a comment inside\nSAVED_0=Default,2,38,21,30,20,4,1\n\n", "")},
        {"delete a key that is not there", "Screen Saver.Moiray", "Nothing", nullptr, o},
        {"delete a section that is not there", "Nothing", nullptr, nullptr, o},
        {"a value of 0 is written, not deleted", "ScreenSaver", "Password", "0",
         replace("Password=\xA7\x12z", "Password=0")},
        {"an empty value stays a key", "ScreenSaver", "Password", "", replace("Password=\xA7\x12z", "Password=")},
        {"the last section ends its lines with CR LF", "Colors", "Extra", "1", o + "Extra=1\r\n"},
    };
    for (const WriteCase& c : cases) {
        WriteFile(ProfilePath(), o);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "control.ini")) << c.name;
        EXPECT_EQ(Contents(), c.expected) << c.name;
    }
}

// Several keys at once (the setup dialog's OK, the preset list) leave the
// file as the same writes one after another would, with the same answer; a
// change that one write would refuse is left out and the others made.
TEST_F(Profile, SeveralKeysAtOnceLeaveWhatTheWritesOneByOneWould) {
    struct Change {
        const char* key;
        const char* value;
    };
    // One list of changes for one section, applied in order. fileThere says whether control.ini
    // holds Original or doesn't exist at the start.
    struct BatchCase {
        const char* name;
        const char* section;
        std::vector<Change> changes;
        int fileThere;
    };
    const char* const section = "Screen Saver.Moiray";
    const std::vector<Change> eight = {{"Waves", "2"},  {"Delay", "30"}, {"Type", "21"},       {"Rate", "38"},
                                       {"Effect", "4"}, {"Tweak", "20"}, {"PWProtected", "0"}, {"Shifted", "1"}};
    // The order matters in several rows. In the new section k is written twice, so the later 3
    // must win, and j is added and then deleted. Two other rows delete the section's last line
    // before or after adding keys, which moves the place where new keys go.
    const BatchCase cases[] = {
        {"eight settings, some there, some new", section, eight, 1},
        {"eight settings into a file not there yet", section, eight, 0},
        {"a preset list: the key after it deleted, each line written",
         section,
         {{"SAVED_3", nullptr},
          {"SAVED_0", "A ..... [1,2,3,4,5,0,1]"},
          {"SAVED_1", "B ..... [2,3,4,5,6,1,0]"},
          {"SAVED_2", "C ..... [3,4,5,6,7,0,0]"}},
         1},
        {"a list one shorter: its last key deleted", section, {{"SAVED_0", nullptr}}, 1},
        {"a new section, a key written twice and deleted",
         "New",
         {{"k", "1"}, {"j", "2"}, {"k", "3"}, {"j", nullptr}},
         1},
        {"keys added, then the section's last line deleted",
         section,
         {{"New", "1"}, {"Waves", "6"}, {"SAVED_0", nullptr}, {"Later", "2"}},
         1},
        {"the section's last line deleted, then keys added",
         section,
         {{"SAVED_0", nullptr}, {"New", "1"}, {"Later", "2"}},
         1},
        {"only deletions of keys not there", section, {{"Nothing", nullptr}, {"Else", nullptr}}, 1},
        {"deletions in a file not there", section, {{"Nothing", nullptr}}, 0},
        {"a refused change among good ones",
         section,
         {{"Waves", "3"}, {"Rate", "4\n5"}, {"A=B", "1"}, {"Type", "6"}},
         1},
        {"no change at all", section, {}, 1},
    };
    for (const BatchCase& c : cases) {
        // Both runs start from the same state. The file is removed first, so a row without a file
        // doesn't inherit the one left by the run before.
        auto start = [&]() {
            unlink(ProfilePath().c_str());
            if (c.fileThere) WriteFile(ProfilePath(), Original);
        };
        start();
        BOOL one = TRUE;
        // The single writes serve as the reference. The loop goes on after a refusal, so "Rate"
        // with a line break in its value gives FALSE while "Waves" and "Type" are still written.
        for (const Change& ch : c.changes)
            if (!WritePrivateProfileString(c.section, ch.key, ch.value, "control.ini")) one = FALSE;
        struct stat st;
        // Whether the file exists is compared as well as its text: deletions alone must treat a
        // missing file in the same way in both runs.
        const int thereAfterOne = stat(ProfilePath().c_str(), &st) == 0;
        const std::string expected = thereAfterOne ? Contents() : "";
        start();
        // A batch is one fixed sequence: begin, add each key, then write. The pending list is kept
        // by the platform between these calls, not by the caller.
        PlatformBeginProfileKeys();
        for (const Change& ch : c.changes) PlatformAddProfileKey(ch.key, ch.value);
        EXPECT_EQ(PlatformWriteProfileKeys(c.section, "control.ini"), one) << c.name;
        EXPECT_EQ(stat(ProfilePath().c_str(), &st) == 0, thereAfterOne) << c.name;
        EXPECT_EQ(thereAfterOne ? Contents() : "", expected) << c.name;
    }
    // a list begun afresh forgets one not written; a key without a name is refused
    WriteFile(ProfilePath(), Original);
    PlatformBeginProfileKeys();
    PlatformAddProfileKey("Forgotten", "1");
    PlatformBeginProfileKeys();
    // The null name makes the whole batch answer FALSE, but the good key after it is still
    // written.
    PlatformAddProfileKey(nullptr, "1");
    PlatformAddProfileKey("Kept", "2");
    EXPECT_FALSE(PlatformWriteProfileKeys(section, "control.ini"));
    EXPECT_EQ(Read(section, "Forgotten"), "<none>");
    EXPECT_EQ(Read(section, "Kept"), "2");
    // a file that cannot be written stays as it was, and the list is ended
    PlatformBeginProfileKeys();
    PlatformAddProfileKey("Waves", "8");
    // The refused file name ends the list too. The next write therefore has nothing pending and
    // succeeds without a change, and Waves keeps Original's 5 instead of becoming 8.
    EXPECT_FALSE(PlatformWriteProfileKeys(section, "../control.ini"));
    EXPECT_TRUE(PlatformWriteProfileKeys(section, "control.ini")) << "nothing left to write";
    EXPECT_EQ(Read(section, "Waves"), "5");
}

// A long list (a few thousand saved presets) is made in one pass over the
// file; it must leave what the writes one by one leave, on files of every
// shape: CR LF, a key twice, blank and comment lines in the section, the
// section last without a final line end, the section not there yet.
TEST_F(Profile, ALongListOfKeysLeavesWhatTheWritesOneByOneWould) {
    std::string many;
    // Gives SAVED_0 to SAVED_299 lines of their own, so half of the 600 keys changed below are
    // already in the plain file and half are new.
    for (int i = 0; i < 300; i++) many += "SAVED_" + std::to_string(i) + "=line " + std::to_string(i) + "\n";
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"plain", "[Other]\nA=1\n[Screen Saver.Moiray]\nWaves=3\n" + many + "\n[After]\nB=2\n"},
        {"CR LF", "[Screen Saver.Moiray]\r\nWaves=3\r\nSAVED_0=x\r\nSAVED_5=y\r\n\r\n[After]\r\nB=2\r\n"},
        {"a key twice, blanks and comments",
         "[Screen Saver.Moiray]\nSAVED_1=first\n\n; note\nsaved_1 = second\n  SAVED_2=z  \n\n\n[After]\n"},
        {"the section last, no final line end", "[After]\nB=2\n[Screen Saver.Moiray]\nSAVED_0=x\nSAVED_299=last"},
        {"the last line of the section deleted", "[Screen Saver.Moiray]\nSAVED_0=x\nSAVED_404=gone\n\n[After]\n"},
        {"the last line, after a blank one and with its own line end, deleted after keys were added",
         "[Screen Saver.Moiray]\r\nA=1\r\n\r\nSAVED_9=gone\n\n[After]\n"},
        {"no section yet", "[After]\nB=2\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::vector<std::pair<std::string, const char*>> changes;
        std::vector<std::string> values;
        // The changes hold pointers to the text of these strings. Growing the vector would move
        // the strings and leave those pointers dangling, so room for 700 is set aside before the
        // 600 are added.
        values.reserve(700);
        // Numbers that leave 4 when divided by 5 are deleted, 120 of the 600. The files are laid
        // out around this: SAVED_9, SAVED_299 and SAVED_404 each stand as their section's last
        // line, and all three are among the deleted.
        for (int i = 0; i < 600; i++) {
            values.push_back("value " + std::to_string(i * 7));
            // every fifth key deleted, the others written
            changes.push_back({"SAVED_" + std::to_string(i), i % 5 == 4 ? nullptr : values.back().c_str()});
        }
        // No file has SAVED_1000, so this deletes nothing. "Extra" is then added after all the
        // other changes and shows where the end of the section is by that time.
        changes.push_back({"SAVED_1000", nullptr});
        changes.push_back({"Extra", "e"});
        WriteFile(ProfilePath(), f.text);
        // Each of these writes reads and replaces the whole file, which gives the result that the
        // single batch write must match byte for byte.
        for (const auto& ch : changes)
            WritePrivateProfileString("Screen Saver.Moiray", ch.first.c_str(), ch.second, "control.ini");
        const std::string expected = Contents();
        WriteFile(ProfilePath(), f.text);
        PlatformBeginProfileKeys();
        for (const auto& ch : changes) PlatformAddProfileKey(ch.first.c_str(), ch.second);
        EXPECT_TRUE(PlatformWriteProfileKeys("Screen Saver.Moiray", "control.ini"));
        EXPECT_EQ(Contents(), expected);
    }
}

TEST_F(Profile, AByteOrderMarkIsSkippedOnReadingAndKeptOnWriting) {
    const std::string bom = "\xEF\xBB\xBF";
    WriteFile(ProfilePath(), bom + "[Screen Saver.Moiray]\r\nWaves=4\r\n[B]\r\nj=1\r\n");
    // If the mark were taken as text, the first line wouldn't start with "[" and its section would
    // be missed.
    EXPECT_EQ(Read("Screen Saver.Moiray", "Waves"), "4") << "the first section is seen";
    EXPECT_EQ(GetPrivateProfileInt("SCREEN SAVER.MOIRAY", "Waves", 2, "control.ini"), 4u);
    const WriteCase cases[] = {
        {"change a key of the first section", "Screen Saver.Moiray", "Waves", "9",
         bom + "[Screen Saver.Moiray]\r\nWaves=9\r\n[B]\r\nj=1\r\n"},
        {"add a key to the first section", "Screen Saver.Moiray", "Rate", "38",
         bom + "[Screen Saver.Moiray]\r\nWaves=4\r\nRate=38\r\n[B]\r\nj=1\r\n"},
        {"delete the first section", "Screen Saver.Moiray", nullptr, nullptr, bom + "[B]\r\nj=1\r\n"},
        {"add a section at the end", "C", "k", "v",
         bom + "[Screen Saver.Moiray]\r\nWaves=4\r\n[B]\r\nj=1\r\n\r\n[C]\r\nk=v\r\n"},
    };
    for (const WriteCase& c : cases) {
        WriteFile(ProfilePath(), bom + "[Screen Saver.Moiray]\r\nWaves=4\r\n[B]\r\nj=1\r\n");
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "control.ini")) << c.name;
        EXPECT_EQ(Contents(), c.expected) << c.name;
    }
    WriteFile(ProfilePath(), bom);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", "control.ini"));
    // No blank line comes before the header, although a section added to a file with content gets
    // one. A file holding just the mark counts as empty.
    EXPECT_EQ(Contents(), bom + "[S]\nk=v\n") << "a file of the mark alone gains its first section after it";
    // The same three bytes inside a value are ordinary text and must come back unchanged.
    WriteFile(ProfilePath(), "[S]\nk=" + bom + "\n");
    EXPECT_EQ(Read("S", "k"), bom) << "only the file's first bytes are a mark";
}

TEST_F(Profile, NewLinesFollowTheFilesLineEnding) {
    WriteFile(ProfilePath(), "[A]\r\nk=1\r\n");
    ASSERT_TRUE(WritePrivateProfileString("B", "j", "2", "control.ini"));
    // The blank line between the sections also takes the file's CR LF, so no bare LF is mixed in.
    EXPECT_EQ(Contents(), "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n");
}

TEST_F(Profile, FileWithoutFinalLineEnding) {
    WriteFile(ProfilePath(), "[A]\nk=1");
    ASSERT_TRUE(WritePrivateProfileString("A", "j", "2", "control.ini"));
    // The unfinished last line must be given its ending before j is added, or the file would read
    // "k=1j=2".
    EXPECT_EQ(Contents(), "[A]\nk=1\nj=2\n");
    WriteFile(ProfilePath(), "[A]\nk=1");
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "3", "control.ini"));
    // Changing the unfinished line itself adds no ending: only the value is replaced.
    EXPECT_EQ(Contents(), "[A]\nk=3");
    // A CR LF file cut after its last CR: the CR ends no line; the LF that
    // completes it comes first, the new lines take the first line's CR LF,
    // and every key reads back, the cut line's too.
    const WriteCase cut[] = {
        {"a key added to the section of the cut line", "A", "j", "2", "[A]\r\nk=1\r\nj=2\r\n"},
        {"a section added after the cut line", "B", "j", "2", "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n"},
    };
    for (const WriteCase& c : cut) {
        WriteFile(ProfilePath(), "[A]\r\nk=1\r");
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "control.ini")) << c.name;
        EXPECT_EQ(Contents(), c.expected) << c.name;
        EXPECT_EQ(Read(c.section, c.key), "2") << c.name;
        EXPECT_EQ(Read("A", "k"), "1") << c.name << ": the cut line reads as before";
    }
    WriteFile(ProfilePath(), "[A]\rk=1\r");
    ASSERT_TRUE(WritePrivateProfileString("B", "j", "2", "control.ini"));
    // A lone CR ends no line, so the whole file is one unfinished line. The first LF completes it,
    // the second makes the blank line, and [B] follows with LF endings.
    EXPECT_EQ(Contents(), "[A]\rk=1\r\n\n[B]\nj=2\n") << "a file of lone CRs: the new lines end in LF";
}

TEST_F(Profile, WrittenValuesReadBack) {
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", "Delay", "1000", "control.ini"));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", "Type", "0", "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Moiray", "Delay", 30, "control.ini"), 1000u);
    // A stored 0 has to read as 0 and not as the default 21. The default comes back only once the
    // key has been deleted.
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Moiray", "Type", 21, "control.ini"), 0u);
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", "Type", nullptr, "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Moiray", "Type", 21, "control.ini"), 21u);
}

TEST_F(Profile, NullKeyListsTheSectionsKeys) {
    WriteFile(ProfilePath(), "[A]\nfirst=1\n; not a key\nSecond=2\n[B]\nthird=3\n");
    char buffer[64];
    memset(buffer, 'X', sizeof buffer);
    // A null key asks for the names in the section, each followed by a zero, with one more zero
    // after the last. The section is still matched without regard to case.
    INT n = GetPrivateProfileString("a", nullptr, "", buffer, sizeof buffer, "control.ini");
    // The count includes each name's zero but not the closing one: 5 + 1 + 6 + 1 = 13. The literal
    // needs its length spelled out, since it would otherwise stop at its first zero.
    EXPECT_EQ(std::string(buffer, (size_t)n), std::string("first\0Second\0", 13));
    EXPECT_EQ(buffer[n], 0);
    // too small: the last name is cut, two zeros end the buffer
    memset(buffer, 'X', sizeof buffer);
    n = GetPrivateProfileString("A", nullptr, "", buffer, 9, "control.ini");
    // With a capacity of 9 the count is 9 - 2 = 7: "first", its zero and the "S" of the second
    // name. The last two bytes are the closing zeros.
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::string(buffer, 9), std::string("first\0Se\0", 9).substr(0, 7) + std::string("\0\0", 2));
    EXPECT_EQ(GetPrivateProfileString("Missing", nullptr, "", buffer, sizeof buffer, "control.ini"), 0);
    // An empty list must still end in two zeros, so that a caller walking the names stops at once.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
}

TEST_F(Profile, FileNamesThatReachOutsideAreRefused) {
    // The rule is stricter than leaving the folder would need: any slash or backslash is refused,
    // and so is ".." inside a harmless name like "a..b".
    const char* names[] = {
        "../control.ini", "sub/control.ini", "/tmp/control.ini", "..", ".", "a..b", "..\\control.ini", ""};
    for (const char* name : names) {
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", name)) << name;
        char buffer[16];
        // A refused name reads as a missing file, so the one-letter default is copied and 1 is its
        // length.
        EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buffer, sizeof buffer, name), 1) << name;
        EXPECT_STREQ(buffer, "d");
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, name), 5u) << name;
    }
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
    EXPECT_TRUE(DirectoryEntries(profileDir).empty());
    struct stat st;
    EXPECT_NE(stat((profileDir + "/../control.ini").c_str(), &st), 0);
}

TEST_F(Profile, TextThatWouldBreakTheFileIsRefused) {
    WriteFile(ProfilePath(), Original);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // The first value would add a [ScreenSaver] section with a password of its own if its line
    // breaks reached the file. The other rows do the same through a CR, a "]" or line break in the
    // section, a "=" or line break in the key, or leave a name empty.
    const Case cases[] = {{"S", "k", "one\n[ScreenSaver]\nPassword=x"},
                          {"S", "k", "cr\rhere"},
                          {"S\n[T]", "k", "v"},
                          {"S]", "k", "v"},
                          {"S", "a=b", "v"},
                          {"S", "new\nline", "v"},
                          {"S", "", "v"},
                          {"", "k", "v"}};
    for (const Case& c : cases) EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "control.ini"));
    EXPECT_EQ(Contents(), Original);
}

TEST_F(Profile, UnreadableFileReadsAsEmpty) {
    // Opening a directory for reading can succeed on Linux while reading from it fails, so this
    // covers more than a file that can't be opened.
    ASSERT_EQ(mkdir(ProfilePath().c_str(), 0700), 0); // control.ini is a directory
    EXPECT_EQ(Read("S", "k", "dflt"), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 4, "control.ini"), 4u);
}

TEST_F(Profile, WriteOverADirectoryFailsAndLeavesIt) {
    ASSERT_EQ(mkdir(ProfilePath().c_str(), 0700), 0);
    // The file inside shows that the write neither empties the directory nor puts a file in its
    // place.
    WriteFile(ProfilePath() + "/inside", "kept");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "control.ini"));
    EXPECT_EQ(ReadFile(ProfilePath() + "/inside"), "kept");
    EXPECT_EQ(DirectoryEntries(profileDir), (std::vector<std::string>{"control.ini"}));
}

TEST_F(Profile, WriteBelowAFileFails) {
    WriteFile(profileDir + "/plain", "not a directory");
    // The folder would have to be made below a regular file, which the system refuses, so the
    // write fails before there is any control.ini to open.
    std::string dir = profileDir + "/plain/moiray";
    setenv("MOIRAY_WINDIR", dir.c_str(), 1);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "control.ini"));
    setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
    EXPECT_EQ(ReadFile(profileDir + "/plain"), "not a directory");
}

TEST_F(Profile, WriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    // a file size limit stands in for a full disk: the new file cannot be
    // written in full, and the old one must stay as it was
    std::string big = "[S]\nk=1\n";
    while (big.size() < 20000) big += "; filler line to make the file large enough\n";
    WriteFile(ProfilePath(), big);
    // By default this signal ends the process when a write goes over the limit. Ignored, it lets
    // the write fail with an error, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. Keeping the old hard limit is what allows the soft one to be
    // raised again below without privileges. At 4096 bytes the 20000-byte file can't be written in
    // full.
    struct rlimit small = {4096, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BOOL ok = WritePrivateProfileString("S", "k", "2", "control.ini");
    // The limit holds for every file the process writes, so it is lifted before the checks, whose
    // own output could run into it.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Contents(), big);
    EXPECT_EQ(DirectoryEntries(profileDir), (std::vector<std::string>{"control.ini"})) << "temporary file removed";
}

TEST_F(Profile, AWriteRemovesTheTemporaryFilesOfKilledWritersAndNothingElse) {
    enum { REGULAR, OTHER_OWNER, DIRECTORY, LINK, FIFO };
    // A file placed beside control.ini before a write, and whether that write should remove it.
    struct Case {
        const char* name;
        int kind;
        int removed;
    };
    // To be removed, a name must be a dot, the exact file name, a dot and six letters or digits.
    // Five or seven characters, a "-" or a blank, other capitals or another file's name all keep
    // it. A matching name isn't enough either: the directory, the link, the FIFO and another
    // user's file stay.
    const Case cases[] = {
        {".control.ini.Ab12Cd", REGULAR, 1},   {".control.ini.zzzzzz", REGULAR, 1},
        {".control.ini.000000", REGULAR, 1},   {".control.ini.abc", REGULAR, 0},
        {".control.ini.abcdefg", REGULAR, 0},  {".control.ini.ab-cde", REGULAR, 0},
        {".control.ini.ab cde", REGULAR, 0},   {".control.ini.", REGULAR, 0},
        {"control.ini.Ab12Cd", REGULAR, 0},    {"..control.ini.Ab12Cd", REGULAR, 0},
        {".CONTROL.INI.Ab12Cd", REGULAR, 0},   {".system.ini.Ab12Cd", REGULAR, 0},
        {".control.ini.Dir123", DIRECTORY, 0}, {".control.ini.Link12", LINK, 0},
        {".control.ini.Fifo12", FIFO, 0},      {".control.ini.Other1", OTHER_OWNER, 0},
    };
    WriteFile(ProfilePath(), "[S]\nk=1\n");
    WriteFile(ProfilePath("target"), "named by a link");
    std::vector<std::string> kept = {"control.ini", "target"};
    for (const Case& c : cases) {
        std::string path = profileDir + "/" + c.name;
        if (c.kind == OTHER_OWNER && geteuid() != 0) continue; // only a privileged test can give a file away
        int made = 0;
        // Regular files hold text like a real half-finished write. For OTHER_OWNER the file counts
        // as made only if chown succeeded, since otherwise it would look like the writer's own and
        // be removed.
        if (c.kind == REGULAR || c.kind == OTHER_OWNER) {
            WriteFile(path, "[ScreenSaver]\nPassword=x\n");
            made = c.kind == REGULAR || chown(path.c_str(), 1234, 5678) == 0;
        }
        if (c.kind == DIRECTORY) made = mkdir(path.c_str(), 0700) == 0;
        if (c.kind == LINK) made = symlink("target", path.c_str()) == 0;
        if (c.kind == FIFO) made = mkfifo(path.c_str(), 0600) == 0;
        ASSERT_TRUE(made) << c.name;
        if (!c.removed) kept.push_back(c.name);
    }
    std::sort(kept.begin(), kept.end());
    // The list is taken before the read and compared after it, so a cleanup done while reading
    // would show here and not be mistaken for the write's.
    std::vector<std::string> all = DirectoryEntries(profileDir);
    EXPECT_EQ(Read("S", "k"), "1");
    EXPECT_EQ(DirectoryEntries(profileDir), all) << "a reader removes nothing";
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    EXPECT_EQ(DirectoryEntries(profileDir), kept);
    EXPECT_EQ(Contents(), "[S]\nk=2\n");
    // The link's name fits the pattern, so this checks that the file it points to was not changed
    // through it.
    EXPECT_EQ(ReadFile(ProfilePath("target")), "named by a link");
}

TEST_F(Profile, TwoWritersAtOnceBothKeepTheirKeys) {
    // two processes write keys of their own into the same file at the same time
    const int perWriter = 40;
    pid_t children[2];
    for (int c = 0; c < 2; c++) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < perWriter; i++) {
                std::string key = std::string(c ? "B" : "A") + std::to_string(i);
                if (!WritePrivateProfileString("Shared", key.c_str(), "1", "control.ini")) failures++;
            }
            // A child can't record a failed expectation in the parent's results, so it reduces its
            // count to an exit status.
            _exit(failures ? 1 : 0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int missing = 0;
    for (int c = 0; c < 2; c++)
        for (int i = 0; i < perWriter; i++) {
            std::string key = std::string(c ? "B" : "A") + std::to_string(i);
            // Each of the 80 keys was written as 1, so the default 0 stands for a key that was
            // lost.
            if (GetPrivateProfileInt("Shared", key.c_str(), 0, "control.ini") != 1) missing++;
        }
    EXPECT_EQ(missing, 0);
}

// The first writes, before the folder exists, take turns too: each of
// several writers starting at once into a folder not there keeps its key.
TEST_F(Profile, FirstWritersIntoAMissingFolderAllKeepTheirKeys) {
    const int writers = 6, rounds = 15;
    int missing = 0;
    for (int round = 0; round < rounds; round++) {
        std::string dir = profileDir + "/first" + std::to_string(round);
        setenv("MOIRAY_WINDIR", dir.c_str(), 1);
        // The pipe serves as a starting gate: the children block in read until no write end is
        // left open, so that they reach the missing folder as nearly together as possible.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int c = 0; c < writers; c++) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Each child inherits a copy of the write end. If it kept that copy, the pipe
                // would never end and every child would wait for ever.
                close(go[1]);
                char byte;
                // No byte is ever written, so a read of 0, the end of the pipe, is the signal to
                // start. Anything else counts as a failure.
                if (read(go[0], &byte, 1) != 0) _exit(2); // all start when the pipe closes
                std::string key = "K" + std::to_string(c);
                _exit(WritePrivateProfileString("Shared", key.c_str(), "1", "control.ini") ? 0 : 1);
            }
            children.push_back(child);
        }
        close(go[0]);
        // Closing the parent's write end opens the gate. The parent must do this before it waits,
        // or neither side would go on.
        close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int c = 0; c < writers; c++)
            if (GetPrivateProfileInt("Shared", ("K" + std::to_string(c)).c_str(), 0, "control.ini") != 1) missing++;
    }
    setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
    EXPECT_EQ(missing, 0) << "keys lost of " << writers * rounds;
}

// A writer stopped while it holds the folder's lock does not hang the
// others for ever: after the wait a write fails, says so, and leaves the
// file as it was; once the lock is free, writes succeed again.
TEST_F(Profile, AWriterStoppedHoldingTheLockMakesOthersFailInsteadOfHang) {
    WriteFile(ProfilePath(), "[S]\nk=1\n");
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The lock is taken on the folder itself, not on control.ini, so it meets the writers'
        // lock even though a write replaces the file.
        int dfd = open(profileDir.c_str(), O_RDONLY | O_DIRECTORY);
        if (dfd < 0 || flock(dfd, LOCK_EX) != 0) _exit(1);
        // The byte tells the parent that the lock is held. Without it the write below could run
        // first and succeed.
        if (write(held[1], "x", 1) != 1) _exit(1);
        // A stopped process keeps its descriptors open and so its lock, just as a suspended writer
        // would.
        raise(SIGSTOP);
        _exit(0);
    }
    // With the parent's write end closed, a child that fails early makes the read below return 0
    // and the test fail, instead of waiting for ever.
    close(held[1]);
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    close(held[0]);
    const int before = PlatformProfileLockWait;
    // The wait is a global of the platform, set here for this one test and put back on the last
    // line.
    PlatformProfileLockWait = 300;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("was not written"), std::string::npos) << said;
    EXPECT_EQ(Contents(), "[S]\nk=1\n");
    // SIGKILL works on a stopped process too. Its end closes the descriptor and frees the lock,
    // and waitpid makes sure that has happened before the next write.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "3", "control.ini"));
    EXPECT_EQ(Contents(), "[S]\nk=3\n");
    PlatformProfileLockWait = before;
}

TEST_F(Profile, WindowsDirectoryFallsBackToTheConfigDirectories) {
    // The order is MOIRAY_WINDIR, then an absolute XDG_CONFIG_HOME, then .config under HOME, with
    // "moiray" added to the last two but not to the first. Each answer follows the environment at
    // the time of the call, not the first one found.
    unsetenv("MOIRAY_WINDIR");
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_STREQ(PlatformWindowsDirectory(), "/somewhere/config/moiray");
    setenv("XDG_CONFIG_HOME", "relative/config", 1); // not absolute: ignored
    setenv("HOME", "/home/someone", 1);
    EXPECT_STREQ(PlatformWindowsDirectory(), "/home/someone/.config/moiray");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_STREQ(PlatformWindowsDirectory(), "/home/someone/.config/moiray");
    setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
    EXPECT_EQ(std::string(PlatformWindowsDirectory()), profileDir);
}

// What a path is, to see that a refused write left it as it was.
struct PathState {
    int exists;
    mode_t linkMode, mode; // of the path itself, and of what it names
    ino_t linkInode, inode;
    off_t size;
};

static PathState StateOf(const std::string& path) {
    // Everything starts at zero, so a missing path has exists 0, and a link that names nothing has
    // its own mode and inode but zeros for its target.
    PathState s = {};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return s;
    s.exists = 1;
    s.linkMode = st.st_mode;
    s.linkInode = st.st_ino;
    if (stat(path.c_str(), &st) == 0) {
        s.mode = st.st_mode;
        s.inode = st.st_ino;
        s.size = st.st_size;
    }
    return s;
}

static bool Same(const PathState& a, const PathState& b) {
    return a.exists == b.exists && a.linkMode == b.linkMode && a.mode == b.mode && a.linkInode == b.linkInode &&
           a.inode == b.inode && a.size == b.size;
}

// What a writer killed while writing name would have left beside it, there
// to see that a refused write removes nothing.
static int MakeTemporaryOf(const std::string& dir, const char* name) {
    int fd = open((dir + "/." + name + ".Ab12Cd").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    return fd >= 0 && close(fd) == 0;
}

// Each maker puts something that is not a regular file at path; 1 when it could.
static int MakeFifo(const std::string& path, const std::string& dir) {
    return mkfifo(path.c_str(), 0600) == 0 && MakeTemporaryOf(dir, "control.ini");
}
// The leftover carries the FIFO's name, not control.ini's, because a write through a link works on
// the file the link names and would clean up beside that.
static int MakeLinkToFifo(const std::string& path, const std::string& dir) {
    std::string fifo = dir + "/settings.fifo";
    return mkfifo(fifo.c_str(), 0600) == 0 && symlink(fifo.c_str(), path.c_str()) == 0 &&
           MakeTemporaryOf(dir, "settings.fifo");
}
static int MakeLinkToDevNull(const std::string& path, const std::string&) {
    return symlink("/dev/null", path.c_str()) == 0;
}
// Puts a file inside, which the test reads back at the end, so an emptied or replaced directory
// would be noticed.
static int MakeDirectory(const std::string& path, const std::string&) {
    if (mkdir(path.c_str(), 0700) != 0) return 0;
    int fd = open((path + "/inside").c_str(), O_WRONLY | O_CREAT, 0600);
    return fd >= 0 && write(fd, "kept", 4) == 4 && close(fd) == 0;
}
static int MakeSocket(const std::string& path, const std::string&) {
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A socket address holds only a short path, and the terminator must fit as well. A longer path
    // makes the maker fail, and the test with it, instead of binding a cut name.
    if (path.size() >= sizeof address.sun_path) return 0;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return fd >= 0 && bind(fd, (struct sockaddr*)&address, sizeof address) == 0; // kept open for the test
}
static int MakeLinkToNothing(const std::string& path, const std::string& dir) {
    return symlink((dir + "/no such file").c_str(), path.c_str()) == 0;
}

TEST_F(Profile, WhatIsNotARegularFileReadsAsMissingAndIsNotWritten) {
    struct Case {
        const char* name;
        int (*make)(const std::string& path, const std::string& dir);
    };
    const Case cases[] = {
        {"a FIFO", MakeFifo},
        {"a link to a FIFO", MakeLinkToFifo},
        {"a link to the device /dev/null", MakeLinkToDevNull},
        {"a directory", MakeDirectory},
        {"a socket", MakeSocket},
        {"a link that names nothing", MakeLinkToNothing},
    };
    // Opening a FIFO blocks until the other end is opened, which never happens here. The alarm's
    // signal ends the process, so such a wait shows as a failure and not as a hang.
    alarm(20); // a read or write that waits on a FIFO ends the test here
    int row = 0;
    for (const Case& c : cases) {
        // each case in a Windows directory of its own, holding only that control.ini
        std::string dir = profileDir + "/case" + std::to_string(row++);
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        setenv("MOIRAY_WINDIR", dir.c_str(), 1);
        std::string path = dir + "/control.ini";
        ASSERT_TRUE(c.make(path, dir)) << c.name;
        // The state and the list of names are taken after the maker has run, so they include its
        // leftover and any second file it made.
        PathState before = StateOf(path);
        std::vector<std::string> entries = DirectoryEntries(dir);
        EXPECT_EQ(Read("Screen Saver.Moiray", "Waves", "2"), "2") << c.name;
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Moiray", "Rate", 38, "control.ini"), 38u) << c.name;
        EXPECT_EQ(Read("Screen Saver.Moiray", nullptr, ""), "") << c.name;
        EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Moiray", "Waves", "5", "control.ini")) << c.name;
        // Deleting a section must be refused like setting a value. It would otherwise be easy to
        // answer TRUE, since a file that reads as empty has nothing to delete.
        EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Moiray", nullptr, nullptr, "control.ini")) << c.name;
        EXPECT_TRUE(Same(StateOf(path), before)) << c.name << ": left as it was";
        EXPECT_EQ(DirectoryEntries(dir), entries) << c.name << ": nothing added or taken away";
    }
    alarm(0);
    setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
    // The directory is the fourth row, and rows count from 0, so its folder is case3.
    EXPECT_EQ(ReadFile(profileDir + "/case3/control.ini/inside"), "kept");
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null is still the device";
}

TEST_F(Profile, WriteThroughALinkChangesTheFileItNamesAndKeepsTheLink) {
    std::string real = profileDir + "/dotfiles";
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    WriteFile(real + "/moiray.ini", "; mine\n[Screen Saver.Moiray]\nWaves=3\n");
    chmod((real + "/moiray.ini").c_str(), 0640);
    // The link's target is relative to the folder the link is in, not to the process's working
    // directory, so the write has to resolve it from there.
    ASSERT_EQ(symlink("dotfiles/moiray.ini", ProfilePath().c_str()), 0);
    EXPECT_EQ(Read("Screen Saver.Moiray", "Waves"), "3") << "read through the link";
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", "Waves", "7", "control.ini"));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Moiray", "Rate", "40", "control.ini"));
    struct stat st;
    ASSERT_EQ(lstat(ProfilePath().c_str(), &st), 0);
    // Renaming a new file over control.ini would turn the link into a plain file and leave the
    // real one with its old text.
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still a link";
    char target[256] = {};
    // readlink gives the length and adds no terminator. The buffer starts as zeros and one byte is
    // held back, so the text still ends. "dotfiles/moiray.ini" is 8 + 1 + 10 = 19 characters.
    EXPECT_EQ(readlink(ProfilePath().c_str(), target, sizeof target - 1), 19);
    EXPECT_STREQ(target, "dotfiles/moiray.ini");
    EXPECT_EQ(ReadFile(real + "/moiray.ini"), "; mine\n[Screen Saver.Moiray]\nWaves=7\nRate=40\n");
    ASSERT_EQ(stat((real + "/moiray.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(DirectoryEntries(profileDir), (std::vector<std::string>{"control.ini", "dotfiles"}));
    EXPECT_EQ(DirectoryEntries(real), (std::vector<std::string>{"moiray.ini"})) << "no temporary file left";
}

// A file of the given size: a settings section, then a hole of zeros.
static void MakeSparseProfile(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const char head[] = "[S]\nk=v\n";
    ASSERT_EQ(write(fd, head, sizeof head - 1), (ssize_t)(sizeof head - 1));
    // Extending the file this way stores no data for the added part, so even the 8 GiB case takes
    // almost no disk space. The part reads back as zeros.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

TEST_F(Profile, AFileTooLargeToBeSettingsIsNeitherReadNorWritten) {
    const off_t limit = 16 * 1024 * 1024;
    struct Case {
        off_t size;
        int read; // 1 when the file is read and may be written
    };
    // The limit itself is allowed: 16777216 bytes are read and 16777217 are not. The cast comes
    // before the shift because 8 << 30 doesn't fit in an int.
    const Case cases[] = {{limit, 1}, {limit + 1, 0}, {(off_t)8 << 30, 0}};
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        MakeSparseProfile(ProfilePath(), c.size);
        PathState before = StateOf(ProfilePath());
        EXPECT_EQ(Read("S", "k", "dflt"), c.read ? "v" : "dflt") << c.size;
        EXPECT_EQ(GetPrivateProfileInt("S", "n", 6, "control.ini"), 6u) << c.size;
        EXPECT_EQ(WritePrivateProfileString("S", "k", "w", "control.ini"), c.read ? TRUE : FALSE) << c.size;
        if (c.read) {
            EXPECT_EQ(Read("S", "k"), "w") << c.size;
            // "v" and "w" are one byte each, so a write that keeps the zeros after the section
            // leaves the size exactly the same.
            EXPECT_EQ(StateOf(ProfilePath()).size, c.size) << "every other byte kept";
        } else {
            EXPECT_TRUE(Same(StateOf(ProfilePath()), before)) << c.size << ": left as it was";
        }
        EXPECT_EQ(DirectoryEntries(profileDir), (std::vector<std::string>{"control.ini"})) << c.size;
    }
    std::string said = testing::internal::GetCapturedStderr();
    std::string expected = "moiray: " + ProfilePath() + " is " + std::to_string(limit + 1) +
                           " bytes, more than a settings file can be; it is neither read nor changed\n";
    // Two files are too large and each is read and written several times, yet one line is
    // expected, naming the first size, 16777217. The 8 GiB file adds nothing to it.
    EXPECT_EQ(said, expected) << "said once, for the first file too large";
}

TEST_F(Profile, AFileOfManyBlankLinesReadsInLittleMemory) {
    // 15 MB of blank lines, read in a child process whose peak resident size is
    // compared before and after: the reading may hold the file once, not a
    // record per line
    {
        int fd = open(ProfilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::string block(1 << 20, '\n');
        // Fifteen blocks of 1 MiB stay below the 16 MiB limit, so the file is accepted and every
        // line break has to be passed before [S] is found.
        for (int i = 0; i < 15; i++) ASSERT_EQ(write(fd, block.data(), block.size()), (ssize_t)block.size());
        const char tail[] = "[S]\nk=v\n";
        ASSERT_EQ(write(fd, tail, sizeof tail - 1), (ssize_t)(sizeof tail - 1));
        close(fd);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The peak is never lowered again within a process, so the difference shows what the calls
        // between the two readings added. A child is used so that the peaks of earlier tests in
        // the parent don't hide the growth.
        struct rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        char buffer[16];
        GetPrivateProfileString("S", "k", "", buffer, sizeof buffer, "control.ini");
        int ok = strcmp(buffer, "v") == 0 && WritePrivateProfileString("S", "k", "w", "control.ini");
        getrusage(RUSAGE_SELF, &after);
        long grownKB = after.ru_maxrss - before.ru_maxrss;
        // ru_maxrss is in kilobytes on Linux, so 64 * 1024 is 64 MB. There are 15728640 blank
        // lines, and a record of even 8 bytes for each would take 120 MB, well over the limit,
        // while a few copies of the file stay under it.
        _exit(!ok ? 2 : grownKB > 64 * 1024 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the key after the blank lines was not read or written";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the peak resident size grew by more than 64 MB";
    EXPECT_EQ(Read("S", "k"), "w");
}

} // namespace
