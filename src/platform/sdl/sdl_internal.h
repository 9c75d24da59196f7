// Shared between the files of the SDL back end.
#pragma once

#include <SDL.h>

#include "platform/win16.h"

// The virtual-key code of a key (0xFF for a key that has none, as keyboard
// drivers report such keys).
WORD SdlVirtualKey(const SDL_Keysym* key);
// The key's PC scan code (set 1, without the extended prefix), 0 if unknown.
WORD SdlScanCode(SDL_Scancode code);

// The characters typed (text_input.cpp): SdlTextInputOpen starts SDL's text
// input for the window (once the X11 pieces have it: x11/x11.h) and learns
// whether the right Alt key is AltGr (the layout's third-level shift);
// SdlKeymapChanged learns it again.
// SdlTextInputKey: each key event, for the modifiers its text was typed
// with. SdlTextInputEvent: an SDL_TEXTINPUT as its first INPUT_CHAR (1), or
// 0 when it is a shortcut's text (Ctrl, the left Alt or the Windows key held);
// SdlTextInputPending: the next character of that text, 0 when none is left.
// SdlRightAltIsAltGr: 1 where the right Alt key is AltGr and so no Alt key.
void SdlTextInputOpen();
void SdlTextInputClose();
void SdlKeymapChanged();
void SdlTextInputKey(const SDL_KeyboardEvent* key);
int SdlTextInputEvent(const SDL_Event* e, struct InputEvent* out);
int SdlTextInputPending(struct InputEvent* out);
int SdlRightAltIsAltGr();

// How the pictures reach the screen (present_choice.cpp).
// MOIRAY_SDL_PRESENT: auto (the default, also when unset) takes the
// colormap way for the full-screen saver window only where the server
// surely shows it; palette takes it wherever the window can have it; shm
// keeps to true colour in shared memory; surface to SDL's window surface;
// sdl-palette to SDL's 8-bit surface with an SDL palette.
enum { SDL_PRESENT_AUTO, SDL_PRESENT_PALETTE, SDL_PRESENT_SHM, SDL_PRESENT_SURFACE, SDL_PRESENT_SDL_PALETTE };
int SdlPresentAsked();
// A line on stderr, "moiray: presentation: ..." , when MOIRAY_DEBUG=present.
void SdlPresentSay(const char* format, ...) __attribute__((format(printf, 1, 2)));
