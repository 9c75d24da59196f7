// The platform's own options, taken off the front of the program's command
// line before the saver sees it, as an X toolkit takes -display: the
// window a host hands over (a screen-saver daemon or locker), and --help and
// --version. Called by the program's main once, before PlatformInit.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/platform.h"

// X resource ids have 29 bits; 0 is no window.
static const unsigned long LargestWindowId = 0x1FFFFFFFul;

// A window id as hosts write it: hexadecimal after "0x" (or "0X"), else
// decimal; digits only, no sign, no blank, nothing after. 1 with *id set,
// 0 for anything else (a Wayland token, a name, an empty text).
int PlatformParseWindowId(const char* text, unsigned long* id) {
    if (!text) return 0;
    int base = 10;
    const char* digits = text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text + 2;
    }
    if (!*digits) return 0;
    for (const char* p = digits; *p; p++) {
        int ok = base == 16 ? ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F'))
                            : (*p >= '0' && *p <= '9');
        if (!ok) return 0;
    }
    errno = 0;
    unsigned long value = strtoul(digits, 0, base);
    if (errno == ERANGE || value == 0 || value > LargestWindowId) return 0;
    *id = value;
    return 1;
}

// The options, each with the number of words it takes after itself.
enum OptionCode { OPTION_ROOT, OPTION_WINDOW_ID, OPTION_PREVIEW, OPTION_HELP, OPTION_VERSION };
static const struct {
    const char* word;
    int code;
    int takesId; // the next word is a window id
} PlatformOptionTable[] = {
    {"-root", OPTION_ROOT, 0},           {"--root", OPTION_ROOT, 0},
    {"-window-id", OPTION_WINDOW_ID, 1}, {"--window-id", OPTION_WINDOW_ID, 1},
    {"/p", OPTION_PREVIEW, 1},           {"-p", OPTION_PREVIEW, 1},
    {"--help", OPTION_HELP, 0},          {"-h", OPTION_HELP, 0},
    {"--version", OPTION_VERSION, 0},
};

static int FindOption(const char* word) {
    for (size_t i = 0; i < sizeof PlatformOptionTable / sizeof PlatformOptionTable[0]; i++)
        if (strcasecmp(word, PlatformOptionTable[i].word) == 0) return (int)i;
    return -1;
}

int PlatformTakeOptions(int argc, char** argv, PlatformOptions* out) {
    memset(out, 0, sizeof *out);
    int i = 1;
    unsigned long givenId = 0;
    int root = 0;
    for (; i < argc; i++) {
        int row = FindOption(argv[i]);
        if (row < 0) break;
        int code = PlatformOptionTable[row].code;
        if (code == OPTION_HELP) out->help = 1;
        if (code == OPTION_VERSION) out->version = 1;
        if (code == OPTION_ROOT) root = 1;
        if (PlatformOptionTable[row].takesId) {
            if (i + 1 >= argc) {
                snprintf(out->error, sizeof out->error, "%s needs a window id after it", argv[i]);
                return -1;
            }
            if (!PlatformParseWindowId(argv[i + 1], &givenId)) {
                snprintf(out->error, sizeof out->error,
                         "%s \"%.60s\" is not an X window id (a number, or hex after 0x)", argv[i], argv[i + 1]);
                return -1;
            }
            i++;
        }
    }
    // The window: one named on the command line, else the daemon's
    // XSCREENSAVER_WINDOW (which a daemon sets even when its command says
    // -root), else the root window for -root.
    const char* variable = getenv("XSCREENSAVER_WINDOW");
    if (givenId) {
        out->host = PLATFORM_HOST_WINDOW;
        out->windowId = givenId;
    } else if (variable && *variable) {
        if (!PlatformParseWindowId(variable, &out->windowId)) {
            snprintf(out->error, sizeof out->error,
                     "XSCREENSAVER_WINDOW=\"%.60s\" is not an X window id (a number, or hex after 0x)", variable);
            return -1;
        }
        out->host = PLATFORM_HOST_WINDOW;
    } else if (root) {
        out->host = PLATFORM_HOST_ROOT;
    }
    return i;
}
