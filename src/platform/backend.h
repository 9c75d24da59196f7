// What a back end gives the platform core: a clock, input, and presenting
// the emulated display. A back end never draws; all drawing happens in the
// core into the display (display.h).
#pragma once

#include "platform/win16.h"

enum InputKind {
    INPUT_NONE = 0,
    INPUT_MOUSEMOVE,  // x, y: new absolute screen position of the pointer
    INPUT_BUTTONDOWN, // button: 0 left, 1 middle, 2 right; x, y as above
    INPUT_BUTTONUP,
    INPUT_KEYDOWN, // vk: virtual-key code; scan: hardware scan code (0 if unknown)
    INPUT_KEYUP,
    INPUT_ACTIVATE,   // the program's window gained the focus of the windowing system
    INPUT_DEACTIVATE, // ... lost it
    INPUT_CLOSE,      // a signal asked the program to close (sdl: SIGTERM, SIGINT; a host destroyed its window)
    // The windowing system asked to close the program's window: a window
    // manager's close button or command, or another client's request
    // (X11: WM_DELETE_WINDOW). Not a signal: the top windows get the system
    // menu's Close, which a window may refuse (the saver window does).
    INPUT_CLOSEREQUEST,
    // x, y: the new width and height of the screen (a host's window was
    // resized, or the saver window followed a change of the monitors; the
    // same size when only the primary monitor moved)
    INPUT_RESIZE,
    // A character the person typed, as the keyboard layout and the input
    // method made it (dead keys and compose sequences done): character, a
    // Unicode code point. It comes right after the INPUT_KEYDOWN of the key
    // that finished it, and only from a back end with textInput set.
    INPUT_CHAR,
};

// The virtual-key codes a back end gives beyond win16.h's: the punctuation
// keys of a US layout (Windows' OEM codes), and a key that has none, as
// keyboard drivers report such keys. Made by sdl/keys.cpp and
// wayland/keys.cpp alike.
enum : WORD {
    VK_OEM_1 = 0xBA,      // ;
    VK_OEM_PLUS = 0xBB,   // =
    VK_OEM_COMMA = 0xBC,  // ,
    VK_OEM_MINUS = 0xBD,  // -
    VK_OEM_PERIOD = 0xBE, // .
    VK_OEM_2 = 0xBF,      // /
    VK_OEM_3 = 0xC0,      // `
    VK_OEM_4 = 0xDB,      // [
    VK_OEM_5 = 0xDC,      // backslash
    VK_OEM_6 = 0xDD,      // ]
    VK_OEM_7 = 0xDE,      // '
    VK_NONE = 0xFF,
};

struct InputEvent {
    int kind;
    INT x;
    INT y;
    int button;
    WORD vk;
    WORD scan;
    DWORD time;      // tick count at which the event happened
    DWORD character; // INPUT_CHAR: the Unicode character typed
};

// Each back end fills one constant record of its own with designated
// initializers (.open = SdlOpen, ...) naming every member in this order, a
// null hook as 0: the compiler refuses a member out of order, and warns of
// one left out (-Wmissing-field-initializers, in -Wextra; an error in the
// tests' builds), so a hook added here cannot shift the later ones.
struct Backend {
    const char* name;
    // Start: fill the screen size the display is to have (the back end may
    // keep what the caller proposes). Returns 1 on success, 0 on failure.
    int (*open)(INT* width, INT* height);
    void (*close)();
    // Milliseconds, wrapping at 32 bits.
    DWORD (*tickCount)();
    // Hand over one input event that is due now. 1 when one was given.
    int (*pollInput)(InputEvent* event);
    // Nothing is due in the core: block until the tick count reaches
    // deadline (when hasDeadline) or input may be there. The headless back end
    // advances its virtual clock to the earlier of the deadline and the next
    // scripted input instead. Returns 0 when nothing can ever happen again
    // (headless: no deadline and no scripted input left), 1 otherwise.
    int (*wait)(DWORD deadline, int hasDeadline);
    // The display may have changed: show it (throttled as the back end sees fit).
    void (*present)();
    // Move the pointer; 1 when it moved, 0 when the windowing system refused.
    int (*warpCursor)(INT x, INT y);
    // Read the pointer's true position; 1 when known (otherwise the core keeps
    // the position of the last mouse input).
    int (*queryCursor)(INT* x, INT* y);
    // Grab keyboard and pointer (password-protected saver); 0 releases.
    // 1 when the grab is held now (releasing: 1), 0 when the windowing
    // system refused it (another program holds one); asking again while it
    // is held keeps it.
    int (*setGrab)(int on);
    // The screen's density in dots per inch, asked once by PlatformInit
    // right after open (unless MOIRAY_DPI decides it). 0 when the back end
    // cannot tell, and a null hook means the same: the core then takes 96.
    int (*dpi)();
    // Timer coalescing while the picture stands still: once no framebuffer
    // row has changed for a while (only the colours may move), a timer with
    // a shorter period than this is delivered at most this often (ms), so an
    // idle program wakes less. 0: every timer exactly as set (headless).
    DWORD idleTimerPeriod;
    // The clipboard's text, for the edit boxes' copy, cut and paste. The
    // text is the platform's 8-bit ANSI text (Windows-1252), zero-terminated.
    // setClipboard: the clipboard holds text from now on; 1 when it took
    // it, 0 when not. getClipboard: its text into buffer, at most
    // capacity - 1 bytes and a zero; the number of bytes copied (without the
    // zero), 0 when it holds no text. A null hook: there is no clipboard
    // (copying does nothing, pasting inserts nothing).
    int (*setClipboard)(const char* text);
    int (*getClipboard)(char* buffer, int capacity);
    // Show a help page, the full path of an HTML file that exists, in the
    // desktop's viewer; called by WinHelp. 1 when the viewer could be
    // started (the headless back end records the page instead and answers
    // 1), 0 when not. A null hook: no viewer, WinHelp fails.
    int (*showHelp)(const char* page);
    // Show (1) or hide (0) the pointer over the program's window, as
    // SetCursor chose an arrow or none; called when that changes. A null
    // hook: the pointer stays as the back end started it.
    void (*showPointer)(int shown);
    // A windowed back end lets its window be the desktop's own window of a
    // dialog (setup mode: the setup dialog as an ordinary window). Asked by
    // the dialog manager as it makes a dialog without owner while no other
    // window of the program stands on the screen, with the dialog's client
    // size in pixels and its caption: size the window to width by height,
    // title it with the caption, centre it on the primary monitor and show
    // it. 1 when it did: the dialog manager then leaves out the dialog's own
    // frame and caption and puts it at the screen's top left, and the
    // emulated screen becomes the dialog's size, so that what opens over
    // the dialog later (its message boxes, the dialogs it owns) stays inside
    // the window; closing the window by the desktop's title bar arrives as
    // INPUT_CLOSEREQUEST. 0 when not (a full-screen window; the headless back end:
    // a null hook means the same), and the dialog is drawn with its frame.
    int (*hostWindow)(INT width, INT height, const char* title);
    // The primary monitor's area within the screen, for what is centred on
    // it (SystemParametersInfo's SPI_GETWORKAREA: the unlock prompt, message
    // boxes): asked each time. 1 with the area filled; 0 when the screen is
    // one monitor (a null hook means the same), and the whole screen is used.
    int (*primaryArea)(INT* x, INT* y, INT* width, INT* height);
    // The right password was typed at the unlock prompt: a back end whose
    // lock is the desktop session's own (Wayland's ext-session-lock) lets
    // the session go now. Called by the prompt then, and by a protected
    // saver that finds as it starts, before its window exists, that its
    // prompt could never be shown (no font: it ends with exit code 1 having
    // locked nothing), and at no other time, so that a saver that ends
    // otherwise (a signal, a crash) leaves the session locked. A null hook:
    // there is nothing to let go (an X11 grab ends with the program).
    void (*unlockSession)();
    // The size in pixels of the primary monitor, whatever window the program
    // has (setup mode's window takes the dialog's size, so the screen says
    // nothing of the monitor's): what the largest dialog must fit into, asked
    // by PlatformFitDialogDpi. 1 with the size filled; 0 when the back end
    // cannot tell (a null hook means the same), and the work area above is
    // used.
    int (*monitorSize)(INT* width, INT* height);
    // 1 when the back end gives the characters typed as INPUT_CHAR events
    // (the SDL back end: SDL's text input, from the desktop's layout and
    // input method). TranslateMessage then makes only the characters that
    // are no text (Return, Backspace, Tab, Escape, Ctrl+letter) and those of
    // Alt+key (WM_SYSCHAR). 0: TranslateMessage makes every character from
    // the virtual keys as a US keyboard types them (the headless back end).
    int textInput;
    // Ring the display's bell, for MessageBeep (a refused character, a
    // message box with an icon, a mnemonic that names no control); type is
    // MessageBeep's (0, or an MB_ICON* value). The SDL back end rings the X
    // server's bell (XBell); the headless back end only counts the rings
    // (HeadlessBells). A null hook: the beep is silent.
    void (*bell)(UINT type);
};

// Show a help page (a full path) with the desktop's viewer: xdg-open started
// without a shell in a session of its own, its input from /dev/null
// (kernel/help_viewer.cpp). 1 when it could be started, 0 when not (no
// xdg-open on the PATH, no process, or it found no viewer), with one line on
// stderr saying why. The showHelp hook of the SDL and Wayland back ends.
int DesktopShowHelp(const char* page);

const Backend* HeadlessBackend();
const Backend* SdlBackend(); // defined only in builds that link the SDL back end
