// The headless back end: a virtual clock, input scripted at virtual times,
// and callbacks at virtual times (for snapshots). Deterministic: the same
// start, script and program give the same run to the millisecond.
#pragma once

#include "platform/win16.h"

// Set the virtual clock (before the run; default 0).
void HeadlessSetClock(DWORD now);
DWORD HeadlessClock();

// Scripted input, delivered once the virtual clock has reached `at`, in the
// order scripted. Positions are absolute screen coordinates.
void HeadlessMouseMove(DWORD at, INT x, INT y);
void HeadlessButton(DWORD at, int button, int down); // 0 left, 1 middle, 2 right
void HeadlessKey(DWORD at, WORD vk, int down);
// A character typed through the layout and input method (INPUT_CHAR, a
// Unicode character), as a back end with textInput gives it after the key
// that finished it; the core takes it only from a back end whose textInput
// is set (a test's copy of this one: this one makes characters from keys).
void HeadlessChar(DWORD at, DWORD character);
void HeadlessClose(DWORD at); // as a SIGTERM would: an INPUT_CLOSE event
// As a window manager's close button or another client's request would:
// an INPUT_CLOSEREQUEST event.
void HeadlessCloseRequest(DWORD at);
// The program's window gains (1) or loses (0) the windowing system's focus,
// as another program taking it would: INPUT_ACTIVATE or INPUT_DEACTIVATE.
void HeadlessActivate(DWORD at, int active);
// A host resized the window the program draws in: INPUT_RESIZE to width by height.
void HeadlessResize(DWORD at, INT width, INT height);
// The screen spans several monitors, the primary one at this area of it
// (the primaryArea hook); a width of 0 (the default) is one monitor.
void HeadlessSetPrimaryArea(INT x, INT y, INT width, INT height);
// Where the pointer starts (default 0, 0).
void HeadlessSetCursor(INT x, INT y);
// SetCursorPos refused on the x axis, the y axis, or both (as on Wayland).
void HeadlessRefuseCursorWarp(int refuseX, int refuseY);

// Call fn(data) once the virtual clock has reached `at` and nothing else is
// due (the message queue is drained). Callbacks run inside GetMessage, in
// time order.
typedef void (*HeadlessCallback)(void* data);
void HeadlessAt(DWORD at, HeadlessCallback fn, void* data);

// The clipboard (the back end's setClipboard and getClipboard hooks, which
// the edit boxes' copy, cut and paste use). HeadlessClipboard: what it holds
// now, "" when it is empty; the text stays valid until the clipboard
// changes. HeadlessSetClipboard: put text there as another program would
// (0 empties it).
const char* HeadlessClipboard();
void HeadlessSetClipboard(const char* text);

// The help pages WinHelp asked to show, in order (full paths), instead of
// starting a viewer; emptied by HeadlessReset.
int HeadlessHelpRequestCount();
const char* HeadlessHelpRequest(int index); // "" outside 0 ... count - 1

// The pointer as SetCursor last left it over the program: 1 shown (an
// arrow), 0 hidden (no cursor, as over the saver). Hidden at the start.
int HeadlessPointerShown();

// The display's bell: how many times MessageBeep rang it (the bell hook)
// since the start, and the type of each ring (MessageBeep's argument; 0
// outside 0 ... count - 1). Emptied by HeadlessReset.
int HeadlessBells();
UINT HeadlessBell(int index);

// Drop all scripted input and callbacks, empty the clipboard, forget the
// bells and make the screen one monitor again (a fresh platform starts empty).
void HeadlessReset();
