// Text services of the GDI for the platform's own dialog manager, beyond
// the Win16 calls of win16.h (fonts, TextOut, DrawText, GetTextExtent).
#pragma once

#include "platform/win16.h"

// The dialog base units of a font, in pixels, worked out as the original
// platform did: in the low word the average width of the 52 letters "A"
// to "Z" and "a" to "z", (their extent / 26 + 1) / 2; in the high word the
// font's cell height (tmHeight). The dialog manager calls it when it makes
// a dialog, with the font of the dialog's template (or SYSTEM_FONT), to
// turn the template's dialog units into pixels: x * low / 4 and
// y * high / 8, with MulDiv. 0 when the handle is no font or no face can
// be loaded for it.
DWORD FontDialogBaseUnits(HFONT font);
