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

// The options. Each named option is taken in both spellings, "-fps" and
// "--fps", ignoring case (as XScreenSaver's hacks take theirs: XScreenSaver 6
// writes "--root", older daemons and desktops "-root"); one that takes a
// word takes it after itself or after "=" ("--window-id=0x2a00007").
enum OptionCode {
    OPTION_ROOT,
    OPTION_WINDOW_ID,
    OPTION_WINDOW,
    OPTION_INSTALL,
    OPTION_VISUAL,
    OPTION_FPS,
    OPTION_MONO,
    OPTION_HELP,
    OPTION_VERSION,
};
enum OptionWord { WORD_NONE, WORD_ID, WORD_NAME }; // what follows the option
static const struct {
    const char* name; // without its dashes
    int code;
    int takes; // an OptionWord
} PlatformOptionTable[] = {
    {"root", OPTION_ROOT, WORD_NONE},     {"window-id", OPTION_WINDOW_ID, WORD_ID},
    {"window", OPTION_WINDOW, WORD_NONE}, {"install", OPTION_INSTALL, WORD_NONE},
    {"visual", OPTION_VISUAL, WORD_NAME}, {"fps", OPTION_FPS, WORD_NONE},
    {"mono", OPTION_MONO, WORD_NONE},     {"help", OPTION_HELP, WORD_NONE},
    {"h", OPTION_HELP, WORD_NONE},        {"version", OPTION_VERSION, WORD_NONE},
};

// The row of word ("-name", "--name", "-name=..." or "--name=..."), with
// *value pointing after its "=" (0 for none); -1 for a word of no option.
static int FindOption(const char* word, const char** value) {
    *value = 0;
    if (word[0] != '-') return -1;
    const char* name = word[1] == '-' ? word + 2 : word + 1;
    const char* equals = strchr(name, '=');
    size_t length = equals ? (size_t)(equals - name) : strlen(name);
    for (size_t i = 0; i < sizeof PlatformOptionTable / sizeof PlatformOptionTable[0]; i++) {
        const char* known = PlatformOptionTable[i].name;
        if (strlen(known) != length || strncasecmp(name, known, length) != 0) continue;
        if (equals && PlatformOptionTable[i].takes == WORD_NONE) return -1;
        if (equals) *value = equals + 1;
        return (int)i;
    }
    return -1;
}

// "/p ID" (and "-p ID"), the preview form of Windows' desktop settings.
static int IsPreviewWord(const char* word) { return strcasecmp(word, "/p") == 0 || strcasecmp(word, "-p") == 0; }

// The option's word: after its "=", else the next word. 1 with *word set
// and *used the number of words the option took, 0 with out->error set.
static int OptionWord(int argc, char** argv, int i, int takes, const char* value, const char** word, int* used,
                      PlatformOptions* out) {
    if (value) {
        *word = value;
        *used = 1;
        return 1;
    }
    if (i + 1 >= argc) {
        snprintf(out->error, sizeof out->error, "%.40s needs %s after it", argv[i],
                 takes == WORD_NAME ? "a visual's name" : "a window id");
        return 0;
    }
    *word = argv[i + 1];
    *used = 2;
    return 1;
}

int PlatformTakeOptions(int argc, char** argv, PlatformOptions* out, PlatformOtherOption other) {
    memset(out, 0, sizeof *out);
    int i = 1;
    unsigned long givenId = 0;
    int root = 0;
    while (i < argc) {
        const char* value = 0;
        int row = FindOption(argv[i], &value);
        int preview = row < 0 && IsPreviewWord(argv[i]);
        if (row < 0 && !preview) {
            // the caller's own options, with the platform's between them
            int taken = other ? other(argc, argv, i, out->error, sizeof out->error) : 0;
            if (taken < 0) return -1;
            if (taken == 0) break;
            i += taken;
            continue;
        }
        int code = preview ? OPTION_WINDOW_ID : PlatformOptionTable[row].code;
        int takes = preview ? WORD_ID : PlatformOptionTable[row].takes;
        const char* word = 0;
        int used = 1;
        // the option as written, without its "=" and value, for messages
        int named = value ? (int)(value - 1 - argv[i]) : (int)strlen(argv[i]);
        if (named > 40) named = 40;
        if (takes != WORD_NONE && !OptionWord(argc, argv, i, takes, value, &word, &used, out)) return -1;
        switch (code) {
        case OPTION_HELP: out->help = 1; break;
        case OPTION_VERSION: out->version = 1; break;
        case OPTION_ROOT: root = 1; break;
        case OPTION_WINDOW: out->window = 1; break;
        case OPTION_INSTALL: out->install = 1; break;
        case OPTION_FPS: out->fps = 1; break;
        case OPTION_MONO: out->mono = 1; break;
        case OPTION_VISUAL:
            if (!*word) {
                snprintf(out->error, sizeof out->error, "%.*s needs a visual's name after it", named, argv[i]);
                return -1;
            }
            snprintf(out->visual, sizeof out->visual, "%s", word);
            break;
        case OPTION_WINDOW_ID:
            if (!PlatformParseWindowId(word, &givenId)) {
                snprintf(out->error, sizeof out->error,
                         "%.*s \"%.60s\" is not an X window id (a number, or hex after 0x)", named, argv[i], word);
                return -1;
            }
            break;
        }
        i += used;
    }
    // What is left is the saver's, and no word of it is an option of a
    // hack's kind: no desktop of Windows wrote one, and a daemon that does
    // writes it by mistake. An option after the mode is named as such.
    for (int k = i; k < argc; k++) {
        if (strncmp(argv[k], "--", 2) != 0) continue;
        const char* value = 0;
        char ignored[8];
        int known = FindOption(argv[k], &value) >= 0 || (other && other(argc, argv, k, ignored, sizeof ignored) != 0);
        if (known)
            snprintf(out->error, sizeof out->error, "%.60s comes after \"%.40s\": options come before the mode",
                     argv[k], argv[i]);
        else
            snprintf(out->error, sizeof out->error, "unrecognised option: %.150s", argv[k]);
        return -1;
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
