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
