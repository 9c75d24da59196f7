// The fuzz targets' shared pieces (see fuzz_support.h).
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include "common/records.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "support/files.h"

// Gives the fuzz targets a temporary profile directory, a freshly started headless platform and a
// guard against runs that hang. The directory's path sits in one static string filled on first
// use, and FuzzPath and FuzzClearProfileDir go through it, so neither needs a set-up call. The
// guard is a chain of events on the headless virtual clock, so a target arms it after
// FuzzStartPlatform, which resets that back end. A rule broken here or in a target ends in
// FuzzFailed.
void FuzzFailed(const char* file, int line, const char* condition, const char* what) {
    fprintf(stderr, "%s:%d: fuzz check failed: %s%s%s\n", file, line, condition, what[0] ? ": " : "", what);
    fflush(stderr);
    abort();
}

static std::string g_profileDir;

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// At the process's end (atexit), also after a finding's abort is not
// reached: libFuzzer ends by exit after its last run.
static void RemoveProfileDir() {
    // FTW_DEPTH visits a directory's contents before the directory itself, since remove fails on
    // one that is not empty; FTW_PHYS keeps the walk from following symbolic links out of it.
    if (!g_profileDir.empty()) nftw(g_profileDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const std::string& FuzzProfileDir() {
    if (g_profileDir.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/moiray-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it gets a writable, zero-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        FUZZ_CHECK(mkdtemp(name.data()) != 0, "cannot make a temporary directory");
        g_profileDir = name.data();
        setenv("MOIRAY_WINDIR", g_profileDir.c_str(), 1);
        atexit(RemoveProfileDir);
    }
    return g_profileDir;
}

std::string FuzzPath(const char* file) { return FuzzProfileDir() + "/" + file; }

void FuzzWriteFile(const std::string& path, std::string_view contents) {
    FILE* f = fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != 0, "cannot write a file of the profile directory");
    fwrite(contents.data(), 1, contents.size(), f);
    fclose(f);
}

std::string FuzzReadFile(const std::string& path) { return ReadWholeFile(path); }

void FuzzClearProfileDir() {
    const std::string& dir = FuzzProfileDir();
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Each entry is removed by its own walk, so the directory itself stays and the path in
        // g_profileDir remains valid.
        nftw((dir + "/" + name).c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    closedir(d);
}

HINSTANCE FuzzStartPlatform(INT width, INT height, int mode) {
    // Called for its side effect: MOIRAY_WINDIR is set before the platform starts.
    FuzzProfileDir();
    PlatformShutdown();
    HeadlessReset();
    HeadlessSetClock(0);
    PlatformConfig config = {};
    config.backend = HeadlessBackend();
    config.displayMode = mode;
    config.screenWidth = width;
    config.screenHeight = height;
    HINSTANCE instance = PlatformInit(&config);
    FUZZ_CHECK(instance != 0, "the platform did not start");
    SaverInstance = instance;
    ResourcesInstall();
    return instance;
}

int FuzzGuardFired = 0;
static DWORD g_guardGiveUp;

static void GuardStep(void*) {
    DWORD now = HeadlessClock();
    if (!FuzzGuardFired && getenv("MOIRAY_FUZZ_SAY")) { // to look into a finding
        char caption[128] = "";
        GetWindowText(GetActiveWindow(), caption, sizeof caption);
        fprintf(stderr, "the run goes on at %u ms; the active window is \"%s\"\n", (unsigned)now, caption);
    }
    // With a limit of 5000 the guard gives up at 15000: steps at 5000, 5050 and so on pass this
    // check, and one at 15000 fails it.
    FUZZ_CHECK(now < g_guardGiveUp, "the run did not end even when its windows were closed");
    FuzzGuardFired = 1;
    HeadlessKey(now, VK_ESCAPE, 1);
    HeadlessKey(now + 1, VK_ESCAPE, 0);
    HeadlessClose(now + 2);
    HeadlessAt(now + 50, GuardStep, 0);
}

void FuzzGuardRun(DWORD limit) {
    FuzzGuardFired = 0;
    g_guardGiveUp = limit + 10000;
    HeadlessAt(limit, GuardStep, 0);
}

std::vector<std::string> FuzzLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Running to i == size closes a last line that has no '\n'. "a\n\nb\n" gives "a", "" and "b":
    // nothing is added after a final '\n', and empty input gives no lines.
    for (size_t i = 0; i <= size; i++) {
        if (i == size || data[i] == '\n') {
            if (i < size || i > start) lines.emplace_back((const char*)data + start, i - start);
            start = i + 1;
        }
    }
    return lines;
}
