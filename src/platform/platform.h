// Starting and stopping the platform, the program's resources, and the
// switches that tests use to make platform services fail.
#pragma once

#include <string>

#include "platform/backend.h"
#include "platform/win16.h"

// Display modes: 8 = 256-colour palette device (default), 4 = 16-colour VGA
// (BITSPIXEL 1, PLANES 4), 24 = true colour.
enum DisplayMode { DISPLAY_MODE_DEFAULT = 0, DISPLAY_MODE_4 = 4, DISPLAY_MODE_8 = 8, DISPLAY_MODE_24 = 24 };

struct PlatformConfig {
    const Backend* backend; // 0: the headless back end
    int displayMode;        // 0: from MOIRAY_DEPTH (4, 8 or 24), else 8
    INT screenWidth;        // proposed to the back end (headless keeps it); 0: 640
    INT screenHeight;       // 0: 480
};

// ---- the platform's command-line options -------------------------------------
// A host (a screen-saver daemon or a locker) hands the program a window to
// draw in: through XSCREENSAVER_WINDOW, -window-id ID (or /p ID), or -root.
enum PlatformHost {
    PLATFORM_HOST_NONE = 0, // the program's own window(s)
    PLATFORM_HOST_ROOT,     // the screen's root window (-root without XSCREENSAVER_WINDOW)
    PLATFORM_HOST_WINDOW,   // the window windowId
};
struct PlatformOptions {
    int help;    // --help or -h
    int version; // --version
    int host;    // a PlatformHost
    unsigned long windowId;
    int window;  // --window: the saver in an ordinary desktop window
    int fps;     // --fps: the frame and palette-step rates in the top-left corner
    int install; // --install: a colormap of the program's own (the saver has one wherever it takes the colormap way)
    int mono;    // --mono: accepted, as every hack takes it; the saver's colours are its point
    char visual[64]; // --visual NAME: accepted; the back end chooses the visual that shows the palette
    char error[200]; // why the options were refused
};
// A caller's own options among the platform's (the saver's settings): for
// the word argv[i], the number of words it takes (1 or 2), 0 when it is not
// one of the caller's, or -1 with error (capacity bytes) saying why its
// value is refused.
typedef int (*PlatformOtherOption)(int argc, char** argv, int i, char* error, size_t capacity);
// Take the options off the front of argv (argv[1] on): the platform's
// (-root, -window-id ID or -window-id=ID, /p ID, -window, -install,
// -visual NAME, -fps, -mono, --help, --version, each also spelt with two
// dashes) and the caller's (other, when given), in any order and number,
// and look at XSCREENSAVER_WINDOW. Returns the index of the first word that
// is not one of them (argc when none is left), or -1 with out->error saying
// why: an id or an XSCREENSAVER_WINDOW that is not a window id, a missing
// word, the caller's refusal, a word after them that begins with "--"
// ("unrecognised option: --X", or an option placed after the mode).
// Called by the program's main before PlatformInit; the rest of the words
// are the saver's command line.
int PlatformTakeOptions(int argc, char** argv, PlatformOptions* out, PlatformOtherOption other = 0);
// A window id as hosts write it: hex after 0x, else decimal, from 1 to
// 0x1FFFFFFF, nothing else in the text. 1 with *id set, else 0.
int PlatformParseWindowId(const char* text, unsigned long* id);
// Before PlatformInit: the screen is a window a host handed over. Holds
// for the next run of the platform only (PlatformShutdown ends it).
void PlatformSetHosted(int hosted);
// 1 while the platform runs in a window a host handed over
// (PlatformSetHosted): the host owns input and locking and decides when
// the program ends, so the saver neither grabs, nor asks for a password,
// nor closes on input, and the screen follows the window's size.
int PlatformHosted();
// Before PlatformInit: the saver runs in an ordinary, resizable desktop
// window of its own (--window), for a look at it. Holds for the next run of
// the platform only. PlatformInWindow is then 1: nothing is grabbed, no
// password is asked, the corner rule does not apply, movement and buttons
// leave it running; a key or the window's close ends it, and the screen
// follows the window's size.
void PlatformSetInWindow(int inWindow);
int PlatformInWindow();

// Start the platform: the back end, the emulated display, the window system.
// Returns the program's instance handle (nonzero), or 0 when the back end
// could not start.
HINSTANCE PlatformInit(const PlatformConfig* config);
void PlatformShutdown();
const Backend* PlatformBackend();
// Grab keyboard and pointer for this program (backend->setGrab; headless:
// always held), or release them (on 0). 1 when the grab is held now (or
// released), 0 when another program holds one; asking again is how a
// caller retries, and keeps a grab it holds.
int PlatformGrabInput(int on);
// The right password was typed, or a protected saver found before it
// showed anything that it could never ask for one (CreateSaverWindow: no
// font for its prompt): the back end lets a session lock of the desktop's
// own go (backend->unlockSession; nothing where there is none).
void PlatformUnlockSession();
// The screen's dots per inch, fixed by PlatformInit: MOIRAY_DPI when it
// holds a whole number from 48 to 960 (any other value is reported on
// stderr and ignored), else the back end's dpi hook when it answers within
// that range, else 96. 96 while the platform is not started. The GDI
// reports it as LOGPIXELSX and LOGPIXELSY and sizes the stock font by it.
INT PlatformDpi();
// Lower the DPI to most (never raise it, nor below 48) for the rest of the
// run; called by PlatformFitDialogDpi before any dialog opens.
void PlatformLimitDpi(INT most);

// Another copy of the program is running (an exclusive lock on a file in the
// profile directory is held by another process). Returns the handle to pass
// as the previous instance to SaverMain: 0 when this is the only copy. The
// lock is taken by the first call and held until the process ends. Needs
// only the profile directory, not a started platform: the program's main
// asks it for the saver before the display opens, and only for the saver.
HINSTANCE PlatformPreviousInstance();

// The help page of context `context` of help file `file` (see WinHelp in
// dialogs/help.cpp for how the name maps and where pages are looked up): its
// full path, or "" when there is no such page.
std::string PlatformHelpPage(LPCSTR file, DWORD context);

// The environment variables with a fixed set of values (MOIRAY_BACKEND,
// MOIRAY_DEPTH, MOIRAY_SDL_PRESENT, MOIRAY_DEBUG, MOIRAY_DPI): 1 when each is unset or has
// a value the platform understands; otherwise each bad one is named on
// stderr after "program: " and the result is 0. Called by the program's main
// before PlatformInit, which it then does not start.
int PlatformCheckEnvironment(const char* program);

// A number as the variables take it: decimal digits only, no blank, no
// sign, from low to high. 1 with *value set (when value is not 0), else 0.
// The rule of MOIRAY_DPI both where it is checked and where it is read.
int PlatformWholeNumber(const char* text, long low, long high, long* value);

// The rates line (--fps): 1 shows, in the top-left corner of what the back
// end presents, the frames presented and the palette steps made in the last
// second, as white text on black; the display's own pixels never hold it.
// Called by the program's main before PlatformInit; 0 (the default) hides it.
void PlatformShowRates(int on);

// The signals that ask the program to end, SIGTERM and SIGINT. After
// PlatformInit (whose back end has put its handlers in place):
// PlatformWatchEndingSignals wraps those handlers so that the first of the
// two signals to arrive is remembered, PlatformEndingSignal gives it (0 for
// none), and after PlatformShutdown PlatformEndBySignal ends the process by
// it (its default action raised again), so that the caller sees the signal
// as the cause of the end. Called by the program's main.
void PlatformWatchEndingSignals();
int PlatformEndingSignal();
void PlatformEndBySignal(int number);

// The directory that holds the profile files: MOIRAY_WINDIR, else
// $XDG_CONFIG_HOME/moiray, else ~/.config/moiray.
const char* PlatformWindowsDirectory();

// Several keys of one profile section written at once, for the writes that
// belong together (the setup dialog's OK, the list of saved presets).
// PlatformBeginProfileKeys starts a list of changes afresh (forgetting one
// not written); PlatformAddProfileKey adds one (key and value are copied;
// value 0 deletes the key); PlatformWriteProfileKeys makes them, each as
// WritePrivateProfileString would, in the order added, with the file
// replaced once, so that a crash or a kill leaves the file before all of
// them or after all of them, and ends the list. A change that
// WritePrivateProfileString would refuse (no key, a line break, '=' in the
// key) is left out and the others made. TRUE when every change was made;
// FALSE when one was left out, memory ran out, or the file could not be
// written (it then stays as it was).
// How long a profile write waits for another writer's lock on the folder,
// in ms (default 10000); a write that waited that long fails. For tests.
extern int PlatformProfileLockWait;
void PlatformBeginProfileKeys();
void PlatformAddProfileKey(LPCSTR key, LPCSTR value);
BOOL PlatformWriteProfileKeys(LPCSTR section, LPCSTR file);

// The key lines of one profile section, in file order, as the reads give
// them: key and value with the blanks around them taken off, each up to a
// zero byte in it, values whole (no capacity cuts them). The first line of
// a key is the one the reads see.
struct ProfileKeyLine {
    LPCSTR key;
    LPCSTR value;
};
// Called with the section's key lines (count 0, lines 0 for a missing file
// or section); they live until it returns.
typedef void (*ProfileSectionProc)(const ProfileKeyLine* lines, INT count, void* data);
// The section from one read of the file, given to proc. For a reader of
// many keys at once (the setup dialog's saved presets).
void PlatformReadProfileSection(LPCSTR section, LPCSTR file, ProfileSectionProc proc, void* data);
// A read-modify-write of one section that no other writer comes between:
// under the folder's lock the file is read, proc is given the section as
// it is now and adds the changes it wants with PlatformAddProfileKey (the
// list is started afresh for it), and they are made as
// PlatformWriteProfileKeys makes them, the file replaced once, before the
// lock is let go. proc is not called when the lock could not be had. TRUE
// when every change was made (or proc asked for none); FALSE otherwise,
// the file then as it was.
BOOL PlatformChangeProfileSection(LPCSTR section, LPCSTR file, ProfileSectionProc proc, void* data);

// Why the last profile write (WritePrivateProfileString,
// PlatformWriteProfileKeys, PlatformChangeProfileSection) failed, for a
// message to the person whose settings were not kept; PROFILE_WRITE_DONE
// after one that did not fail.
enum ProfileWriteFailure {
    PROFILE_WRITE_DONE = 0,
    PROFILE_WRITE_NO_ROOM, // the disk is full, or a quota or file-size limit was reached
    PROFILE_WRITE_DENIED,  // the folder or the file may not be written (permissions, read-only)
    PROFILE_WRITE_LOCKED,  // another program held the folder's lock too long (PlatformProfileLockWait)
    PROFILE_WRITE_FAILED,  // anything else (not a regular file, a refused name, an I/O error)
};
int PlatformProfileWriteFailure();

// ---- resources ------------------------------------------------------------
struct StringResource {
    UINT id;
    const char* text;
};
void PlatformSetStringTable(const StringResource* strings, int count);

// ---- dialog templates -----------------------------------------------------
// The dialog manager (platform/dialogs) defines the template record; the
// program's resources register each template under its number
// (MAKEINTRESOURCE) or name. DialogBox returns -1 for a template that is not
// registered.
struct DialogTemplate;
void PlatformRegisterDialog(LPCSTR name, const DialogTemplate* dialogTemplate);
const DialogTemplate* PlatformFindDialog(LPCSTR name);
// Whether DialogBox could build the dialog of a template now, asked before
// anything depends on it (a protected saver asks it of its unlock prompt
// before it grabs the input; setup mode asks why its dialog did not open):
// the template is registered and its font can be made and measured. TRUE;
// or FALSE with why (one phrase, cut to capacity) saying what is missing.
BOOL PlatformDialogCanShow(LPCSTR templateName, char* why, INT capacity);
// Cap the DPI so that the dialog of a template (the program's largest), with
// its frame and caption, fits the primary monitor (the back end's
// monitorSize, else the work area): at a DPI of 288 or 960 on a small
// screen it would be larger than the screen. Lowers PlatformDpi step by
// step, measuring the dialog in its font at each, to the highest that fits
// (48 at the lowest); a template that is not registered or has no font
// changes nothing. Called by the program's main once the templates are
// registered, before any dialog or font is made. Returns the DPI now.
INT PlatformFitDialogDpi(LPCSTR templateName);

// ---- test switches --------------------------------------------------------
// LocalAlloc fails once `successes` more allocations have succeeded; -1 never.
void PlatformFailAllocationsAfter(int successes);
// GetWinFlags reports a floating-point coprocessor (default 1).
void PlatformSetCoprocessor(int present);
// SetTimer fails (returns 0) while set.
void PlatformFailTimers(int fail);
// MakeProcInstance fails (returns 0) while set.
void PlatformFailProcInstances(int fail);
// Windows-1252, the platform's character set (kernel/codepage.cpp): the
// Unicode character of a code (0 for the five codes that stand for none),
// and the code of a Unicode character (-1 when the code page lacks it).
DWORD PlatformUnicodeOfAnsi(BYTE code);
int PlatformAnsiOfUnicode(DWORD character);
// The clipboard's text (kernel/clipboard_text.cpp). PlatformClipboardBytes: text, the
// platform's Windows-1252, as another client reads it from the selection:
// UTF-8, or ISO 8859-1 where latin1 (X11's STRING), '?' for a character
// that has none there; into out, which has room for 3 * strlen(text)
// bytes; the number of bytes written (no zero). PlatformClipboardText: the
// length bytes another client sent (UTF-8, or ISO 8859-1 where latin1) as
// Windows-1252 into buffer, at most capacity - 1 bytes and a zero, '?' for
// a character the code page lacks and for bytes that are no UTF-8
// character (a stray continuation byte, a character cut short), up to the
// first zero; the number of bytes put there (without the zero).
size_t PlatformClipboardBytes(const char* text, int latin1, char* out);
int PlatformClipboardText(const char* bytes, size_t length, int latin1, char* buffer, int capacity);

// How many glyphs FreeType has rendered since the display was created: the
// glyph cache's tests read it (measuring or drawing text again renders nothing).
DWORD PlatformGlyphsRendered();
