// Fuzz target of the saver's command line (shell/saver_main.cpp): SaverMain
// run whole on the headless back end, saver or setup mode as the line
// chooses, with a fresh profile directory.
//
// Feeds: the input up to its first zero byte as the command line; the
// bytes after it, two at a time, as keys pressed while the run goes on
// (a key from a table of the ones the dialogs answer, and the pause before
// it), at most 24 of them.
// Checks: the run ends by the scripted input alone, within the virtual
// time the script allows: after the fuzzed keys come a space (which closes
// the saver and presses the focused button of a dialog) and Escapes (which
// close whatever dialog is open); the run guard ends a run that still goes
// on and that is a finding. The exit code is the one of its mode (0 for the
// saver, 1 for setup); no saver window is left behind.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/saver_records.h"

namespace {

// The keys a run is given: those that move through and press the dialogs'
// controls, open and close them, and a few letters and digits.
const WORD Keys[] = {VK_TAB, VK_SPACE, VK_RETURN, VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME,
                     VK_END, VK_F1,    VK_BACK,   'A',       'S',     'D',      'P',   '1',     '0'};

enum { MostKeys = 24, Limit = 20000 };

int ChosenMode(const std::string& line) {
    for (const char* form : {"/s", "-s", "s"})
        if (lstrcmpi(line.c_str(), form) == 0) return 1;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* zero = (const uint8_t*)memchr(data, 0, size);
    std::string line((const char*)data, zero ? (size_t)(zero - data) : size);
    HINSTANCE instance = FuzzStartPlatform(640, 480, 8);
    FuzzClearProfileDir();
    SaverRecordsAsAtStart();

    DWORD at = 20;
    if (zero) {
        size_t first = (size_t)(zero - data) + 1;
        for (size_t i = first; i + 1 < size && (i - first) / 2 < MostKeys; i += 2) {
            WORD vk = Keys[data[i] % (sizeof Keys / sizeof Keys[0])];
            at += 5 + data[i + 1] % 200;
            // Alt with every seventh key: the dialogs' mnemonics and the system menu
            int alt = data[i + 1] % 7 == 0;
            if (alt) HeadlessKey(at, VK_MENU, 1);
            HeadlessKey(at, vk, 1);
            HeadlessKey(at + 1, vk, 0);
            if (alt) HeadlessKey(at + 1, VK_MENU, 0);
        }
    }
    HeadlessKey(at + 10, VK_SPACE, 1);
    HeadlessKey(at + 11, VK_SPACE, 0);
    for (int i = 0; i < 6; i++) {
        HeadlessKey(at + 100 + 20 * (DWORD)i, VK_ESCAPE, 1);
        HeadlessKey(at + 101 + 20 * (DWORD)i, VK_ESCAPE, 0);
    }
    FuzzGuardRun(Limit);
    INT code = SaverMain(instance, 0, line.c_str(), 1);
    FUZZ_CHECK(!FuzzGuardFired, "the scripted keys end the run");
    FUZZ_CHECK(code == (ChosenMode(line) ? 0 : 1), "the exit code of the mode");
    FUZZ_CHECK(SaverWindow == 0 || !IsWindow(SaverWindow), "no saver window is left");
    return 0;
}
