// What the fuzz targets share: a profile directory of the process's own
// (MOIRAY_WINDIR, made at the first call and removed when the process
// ends), files written and read there, the headless platform started
// afresh for an input, the guard that ends a run the scripted input did not
// end, and the check that stops the run on a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win16.h"

// A rule the target checks: when it does not hold, the rule and the place
// are said on stderr and the process aborts, which libFuzzer reports as a
// finding with the input that did it.
#define FUZZ_CHECK(condition, ...)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) FuzzFailed(__FILE__, __LINE__, #condition, "" __VA_ARGS__);                                  \
    } while (0)
[[noreturn]] void FuzzFailed(const char* file, int line, const char* condition, const char* what);

// The profile directory of this process, made at the first call.
const std::string& FuzzProfileDir();
// A file's path in it (control.ini unless named).
std::string FuzzPath(const char* file = "control.ini");
// Write the whole file (replacing it) and read it whole ("" when missing).
void FuzzWriteFile(const std::string& path, std::string_view contents);
std::string FuzzReadFile(const std::string& path);
// Remove every file of the profile directory (each input starts with none).
void FuzzClearProfileDir();

// The headless platform started afresh at the screen size and display mode,
// the virtual clock at 0, no scripted input, and the saver's resources
// installed (SaverInstance set). The instance handle.
HINSTANCE FuzzStartPlatform(INT width, INT height, int mode);

// Once the virtual clock reaches `limit`, a run still going is ended: the
// guard presses Escape every 50 ms and closes the top windows as a SIGTERM
// would, and aborts the process (a finding) when even that has not ended
// the run 10 s later. FuzzGuardFired says whether it had to act, for the
// targets whose scripted input must end every run by itself.
void FuzzGuardRun(DWORD limit);
extern int FuzzGuardFired;

// The input cut at every '\n' (each piece without it; NUL bytes stay).
std::vector<std::string> FuzzLines(const uint8_t* data, size_t size);
