// The per-test platform: a temporary profile directory and the headless
// back end from a clean start.
#include "support/harness.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

#include "support/files.h"

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void PlatformTest::SetUp() {
    char pattern[] = "/tmp/moiray-test-XXXXXX";
    char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr) << "cannot make a temporary directory";
    profileDir = dir;
    setenv("MOIRAY_WINDIR", dir, 1);
    // the platform's test switches as a new process has them, whatever a
    // test before this one in the same process set
    PlatformFailAllocationsAfter(-1);
    PlatformSetCoprocessor(1);
    PlatformFailTimers(0);
    PlatformFailProcInstances(0);
    StartPlatform(640, 480, DISPLAY_MODE_8);
}

void PlatformTest::TearDown() {
    PlatformShutdown();
    instance = 0;
    if (!profileDir.empty()) nftw(profileDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    profileDir.clear();
}

void PlatformTest::StartPlatform(INT width, INT height, int mode, const Backend* backend) {
    PlatformShutdown();
    HeadlessReset();
    HeadlessSetClock(0);
    PlatformConfig config = {};
    config.backend = backend ? backend : HeadlessBackend();
    config.displayMode = mode;
    config.screenWidth = width;
    config.screenHeight = height;
    instance = PlatformInit(&config);
    ASSERT_NE(instance, 0) << "the platform did not start";
}

std::string PlatformTest::ProfilePath(const char* file) const { return profileDir + "/" + file; }

std::string PlatformTest::ReadFile(const std::string& path) const { return ReadWholeFile(path); }

void PlatformTest::WriteFile(const std::string& path, const std::string& contents) const {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << "cannot write " << path;
    fwrite(contents.data(), 1, contents.size(), f);
    fclose(f);
}
