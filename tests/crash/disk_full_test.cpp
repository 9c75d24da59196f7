// A profile write that runs out of room part way: the file-size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored, and with it left to kill the writer)
// and a full file system (a small tmpfs, mounted in a mount namespace of
// the writer's own). The old control.ini must stay as it was, the write
// must say that it failed, and no temporary file may stay behind once a
// write has succeeded again.
#include <csignal>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crash/crash_fixture.h"
#include "password/password.h"

namespace {

const char OldPassword[] = "Alpha7";
const char NewPassword[] = "Bravo9";

enum WriteKind { WriteKey, WritePassword };

// The write under test, as its caller sees it: 1 when it says it was done.
int Attempt(WriteKind kind) {
    if (kind == WritePassword) return StorePassword(NewPassword) ? 1 : 0;
    std::string value(300, 'v'); // the file grows by it
    return WritePrivateProfileString(SaverStrings.sectionName, "Note", value.c_str(), SaverStrings.fileName) ? 1 : 0;
}

// How a writer process ended: its exit code, or 100 + the signal that ended it.
int Outcome(pid_t writer) {
    int status = 0;
    if (waitpid(writer, &status, 0) != writer) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class DiskFull : public CrashTest {
protected:
    void SetUp() override {
        CrashTest::SetUp();
        WriteFile(ProfilePath(), OtherSaverSection(600));
        SaveSetting(SaverStrings.fileName, SaverStrings.sectionName, "Waves", 7);
        ASSERT_EQ(StorePassword(OldPassword), 1);
        old = ReadFile(ProfilePath());
    }

    // The stored password is still the old one.
    bool OldPasswordStands() const {
        char stored[PasswordValueCapacity];
        ReadStoredPassword(stored, sizeof stored);
        return PasswordMatches(OldPassword, stored) != 0;
    }

    std::string old;
};

// ---- the file-size limit ------------------------------------------------------------

struct LimitCase {
    const char* name;
    WriteKind kind;
    int limitOfOld; // the limit: 0, half the old file's size (2), or one byte less than it (1)
    int ignoreSignal;
};

const LimitCase LimitCases[] = {
    {"a key, no room at all", WriteKey, 0, 1},
    {"a key, half the file's room", WriteKey, 2, 1},
    {"a key, one byte short", WriteKey, 1, 1},
    {"the password store, half the file's room", WritePassword, 2, 1},
    {"the password store, one byte short", WritePassword, 1, 1},
    {"a key, the writer killed by SIGXFSZ", WriteKey, 2, 0},
    {"the password store, the writer killed by SIGXFSZ", WritePassword, 1, 0},
};

TEST_F(DiskFull, AWriteBeyondTheFileSizeLimitFailsAndKeepsTheOldFile) {
    for (const LimitCase& c : LimitCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ReadFile(ProfilePath()), old);
        rlim_t limit = c.limitOfOld == 0 ? 0 : c.limitOfOld == 2 ? old.size() / 2 : old.size() - 1;
        fflush(stdout);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            if (c.ignoreSignal) signal(SIGXFSZ, SIG_IGN);
            struct rlimit r = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(90);
            _exit(Attempt(c.kind));
        }
        int outcome = Outcome(writer);
        if (c.ignoreSignal) {
            EXPECT_EQ(outcome, 0) << "the write said it was done";
            EXPECT_TRUE(Temporaries().empty()) << "the failed write left " << Temporaries().front();
        } else {
            EXPECT_EQ(outcome, 100 + SIGXFSZ);
        }
        EXPECT_EQ(ReadFile(ProfilePath()), old) << "the old file changed";
        EXPECT_TRUE(OldPasswordStands());
        // the next write, with room: done, and nothing left over
        SaveSetting(SaverStrings.fileName, SaverStrings.sectionName, "Waves", 7);
        EXPECT_EQ(ReadFile(ProfilePath()), old);
        EXPECT_TRUE(Temporaries().empty()) << Temporaries().front() << " is left after the next write";
    }
}

// ---- a full file system -------------------------------------------------------------

// What the writer in the small file system found, as its exit code.
enum FullOutcome {
    FullAsWanted = 0,
    FullSaidDone = 1,      // the write said it was done
    FullFileChanged = 2,   // the old file changed
    FullTemporaryLeft = 3, // the failed write left its temporary file
    FullNoRetry = 4,       // with room again, the write failed or left a temporary file
    FullNoNamespace = 77,  // no mount namespace or tmpfs to be had
    FullSetUpFailed = 78,
};

struct FullCase {
    const char* name;
    WriteKind kind;
    long freeBytes; // room left for the temporary file; -1: one page less than the file needs
};

const FullCase FullCases[] = {
    {"a key, no room at all", WriteKey, 0},
    {"a key, room for two pages", WriteKey, 8192},
    {"a key, one page short", WriteKey, -1},
    {"the password store, room for two pages", WritePassword, 8192},
    {"the password store, one page short", WritePassword, -1},
};

// In the writer process: a tmpfs of 256 KiB over the profile directory,
// control.ini as `old`, the rest filled but for c.freeBytes, then the write.
int WriteToFullDisk(const std::string& dir, const std::string& old, const FullCase& c) {
    if (unshare(CLONE_NEWNS) != 0) return FullNoNamespace;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return FullNoNamespace;
    if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0) return FullNoNamespace;
    std::string path = dir + "/control.ini", filler = dir + "/filler";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(old.data(), 1, old.size(), f) != old.size() || fclose(f) != 0) return FullSetUpFailed;
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return FullSetUpFailed;
    static char page[4096];
    off_t size = 0;
    for (ssize_t n; (n = write(fd, page, sizeof page)) > 0;) size += n;
    long room = c.freeBytes >= 0 ? c.freeBytes : (long)((old.size() + 4095) / 4096 - 1) * 4096;
    if (ftruncate(fd, size > room ? size - room : 0) != 0) return FullSetUpFailed;
    close(fd);

    if (Attempt(c.kind)) return FullSaidDone;
    f = fopen(path.c_str(), "rb");
    std::string now;
    char buffer[4096];
    for (size_t n; f && (n = fread(buffer, 1, sizeof buffer, f)) > 0;) now.append(buffer, n);
    if (f) fclose(f);
    if (now != old) return FullFileChanged;
    DIR* d = opendir(dir.c_str());
    int left = 0;
    while (struct dirent* e = d ? readdir(d) : nullptr) left |= std::string(e->d_name).rfind(".control.ini.", 0) == 0;
    if (d) closedir(d);
    if (left) return FullTemporaryLeft;
    unlink(filler.c_str());
    if (!Attempt(c.kind)) return FullNoRetry;
    return FullAsWanted;
}

TEST_F(DiskFull, AWriteToAFullFileSystemFailsAndKeepsTheOldFile) {
    for (const FullCase& c : FullCases) {
        SCOPED_TRACE(c.name);
        fflush(stdout);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) _exit(WriteToFullDisk(profileDir, old, c));
        int outcome = Outcome(writer);
        if (outcome == FullNoNamespace) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
        EXPECT_EQ(outcome, FullAsWanted) << "0 as wanted, 1 said done, 2 file changed, 3 temporary left, "
                                            "4 failed with room again, 78 set-up failed";
        // the directory outside the namespace is untouched
        EXPECT_EQ(ReadFile(ProfilePath()), old);
    }
}

} // namespace
