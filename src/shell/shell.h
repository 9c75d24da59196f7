// The saver shell: entry and command line, the saver window and its
// dismissal rules, the help-key hook.
#pragma once

#include "platform/win16.h"

extern HINSTANCE SaverInstance;
extern HWND SaverWindow;
extern HDC SaverDC;
extern HWND SaverDCWindow; // the window SaverDC belongs to, for its release
extern WORD DrawTimer;
extern POINT MouseReference;
extern INT MouseReferenceSet;
extern INT ClosePending;
extern UINT HelpMessage;

INT SaverMain(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, INT show);
INT CreateSaverWindow(HINSTANCE instance, HINSTANCE previous);
INT RunSetupDialog(HINSTANCE instance, INT owned);
LRESULT SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefaultSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HELPMESSAGEFILTERHOOKFUNCTION(INT code, WPARAM wParam, LPARAM lParam);
BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The help-key hook's installation and removal, steps of SaverMain.
void HelpHookInstall(HINSTANCE instance);
void HelpHookRemove();
