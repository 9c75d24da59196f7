// The password lock: the password store in control.ini, the unlock prompt
// and the change-password dialog.
#pragma once

#include "platform/win16.h"

// The close attempt's question, asked by the saver window (DefaultSaverProc)
// each time input would close a running saver; window is the saver window,
// the owner of the prompt. Reads the protection flag from control.ini at
// every call, so a change made in the meantime counts. 1 when the saver may
// close (no protection, or the right password given), 0 when it must stay.
INT AskPassword(HWND window);

// ---- the dialogs (their procedures, run by DialogBox) ---------------------------
// The unlock prompt (template 2001), run by AskPassword over the saver
// window; ends with 1 for the right password, 0 otherwise.
BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The wrong-password notice (template 110), run by the prompt over itself.
BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The change-password dialog (template 2000), run by the setup dialog's
// "&Set Password..." button, owned by the setup dialog.
BOOL DLGCHANGEPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
