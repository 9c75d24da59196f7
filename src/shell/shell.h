// The saver shell: the program's entry and command line, the full-screen
// saver window and the rules by which input closes it, and the F1 help-key
// hook. The top of the saver: it calls into every subsystem, and nothing
// below it includes this header.
#pragma once

#include "common/records.h"
#include "platform/win16.h"

// ---- the saver window's state ------------------------------------------------
// Owned by the saver window (saver_window.cpp); the tests read them.
extern HWND SaverWindow; // set by CreateSaverWindow, 0 again once the window is gone
extern WORD DrawTimer;   // the 1 ms drawing timer, 0 while none runs
// The pointer position that mouse movement is measured from: taken at the
// first mouse message, forgotten when a close attempt is refused.
extern POINT MouseReference;
extern INT MouseReferenceSet;
// A close attempt is running or its WM_CLOSE is posted: further input is
// swallowed until the attempt is refused.
extern INT ClosePending;

// ---- entry and modes ------------------------------------------------------------
// The program's entry, called by main with the instance PlatformInit gave,
// the previous instance (nonzero when another copy runs), the text after the
// program's name, and the show command (ignored). "/s", "-s" or "s" run the
// saver; "/c", "-c" or "c" the setup dialog owned by the active window;
// anything else the setup dialog without owner. Returns the exit code: the
// quit message's code in saver mode (0 when no window was made, 1 when the
// lock could not have asked for its password), RunSetupDialog's result in
// setup mode.
INT SaverMain(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, INT show);
// Saver mode, from SaverMain: register the saver's window class and create
// the top-most full-screen window. 1 when the window exists; 0 when another
// copy runs, the class cannot be registered, or the window refuses creation
// (the cursor in the bottom-right corner); -1 when protection is on and
// the unlock prompt could not be shown (PromptReady said why), so that no
// window or grab locks a screen that nothing could open: SaverMain then
// ends with exit code 1.
INT CreateSaverWindow(HINSTANCE instance, HINSTANCE previous);
// Setup mode, from SaverMain: run the setup dialog modally, owned by the
// active window when owned is 1. 1 when the dialog could be run, 0 when its
// procedure could not be prepared.
INT RunSetupDialog(HINSTANCE instance, INT owned);
// Before the platform starts (the string table installed): 1 when the saver
// would lock (protection on and a password stored), 0 when not. main asks it
// where the desktop can give no real lock, to refuse rather than pretend.
INT SaverWouldLock();

// ---- the saver window -------------------------------------------------------------
// The saver window's procedure: the corner rule at WM_CREATE, the start-up
// sequence at the first WM_ERASEBKGND, five drawing steps per WM_TIMER, the
// tear-down at WM_DESTROY; everything else goes to DefaultSaverProc.
LRESULT SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The dismissal rules: a key, a button or movement of more than 3 pixels
// makes a close attempt, which asks AskPassword and posts WM_CLOSE on yes.
LRESULT DefaultSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the help key -------------------------------------------------------------------
// The message-filter hook: an F1 key-down in a dialog becomes HelpMessage,
// posted to the dialog window that holds the focused control (result 1,
// consumed); everything else is handed on to the next hook.
LRESULT HELPMESSAGEFILTERHOOKFUNCTION(INT code, WPARAM wParam, LPARAM lParam);
// Steps of SaverMain: register HelpMessage and install the hook before the
// mode runs; remove it after.
void HelpHookInstall(HINSTANCE instance);
void HelpHookRemove();
