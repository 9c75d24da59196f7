// What a person is told when something they asked to keep could not be
// written to control.ini: the setup dialog's OK, its preset buttons and
// the change-password dialog's OK.
#pragma once

#include "platform/win16.h"

// A message box over owner: string `message` (a text with one "%s") with
// the reason the last profile write failed in place of the "%s" (a full
// disk, a folder that may not be written, a lock held too long, or any
// other failure), under owner's caption, with an exclamation icon and OK. Called right after the
// failed write, while the dialog stays open with its values.
void SayNotSaved(HWND owner, UINT message);
