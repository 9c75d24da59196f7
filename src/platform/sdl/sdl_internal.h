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
// input for the window and learns whether the right Alt key is AltGr (the
// layout's third-level shift); SdlKeymapChanged learns it again.
// SdlTextInputKey: each key event, for the modifiers its text was typed
// with. SdlTextInputEvent: an SDL_TEXTINPUT as its first INPUT_CHAR (1), or
// 0 when it is a shortcut's text (Ctrl, the left Alt or the Windows key held);
// SdlTextInputPending: the next character of that text, 0 when none is left.
// SdlRightAltIsAltGr: 1 where the right Alt key is AltGr and so no Alt key.
// SdlBell rings the X server's bell (the back end's bell hook).
void SdlTextInputOpen(SDL_Window* window);
void SdlTextInputClose();
void SdlKeymapChanged();
void SdlTextInputKey(const SDL_KeyboardEvent* key);
int SdlTextInputEvent(const SDL_Event* e, struct InputEvent* out);
int SdlTextInputPending(struct InputEvent* out);
int SdlRightAltIsAltGr();
void SdlBell(UINT type);

// The screen's dots per inch: the X server's Xft.dpi resource, else SDL's
// vertical DPI of the window's display when it lies from 48 to 960, else 0.
int SdlScreenDpi(SDL_Window* window);

// The pointer's position on the screen, asked of the windowing system
// (X11; 0 where that is not possible, and then SDL's own idea is used).
void SdlPointerQueryOpen(SDL_Window* window);
void SdlPointerQueryClose();
int SdlPointerQuery(int* x, int* y);
// Grab the keyboard and the pointer for the window on the X server (opened
// with the pointer query): 1 when both are held now (asking again while
// they are held keeps them), 0 when another client holds one of them (the
// other is held all the same), -1 when the window is not on X11.
// SdlX11Ungrab lets both go.
int SdlX11Grab();
void SdlX11Ungrab();
// Wait up to timeout ms (-1: no limit) for the windowing system's connection
// to have something to read: 1 when it has (or a signal came), 0 when the
// time ran out, -1 when there is no connection to wait on (not X11). flush:
// send what the X library holds first (needed after SDL had a turn).
int SdlConnectionWait(int timeout, int flush);

// The window's pixels in memory shared with a local X server (x11_shm.cpp),
// sent without waiting for the server. SdlShmOpen makes them for the
// window at width x height: 1 when they can be used, 0 when not (not X11, a
// remote server, no MIT-SHM, a window whose pixels are not 32-bit XRGB, a
// refused attachment). SdlShmPixels: where they are, their size and their
// row pitch in pixels (0 before a successful open). SdlShmPut sends rows
// [top, bottom) to the window; SdlShmSettle waits until the server has
// taken what was sent, and must come before the pixels are written again.
// SdlShmClose lets them go while the connection is open; SdlShmForget
// frees our side only, for a connection that is gone.
// A window of an 8-bit PseudoColor visual is always taken, through a plain
// image where shared memory is not to be had: its pixels are the palette
// indices (SdlShmIndexed; SdlShmPixels are then bytes) and its colormap of
// its own holds the system palette.
// paletteInColormap: the palette is to go to the window's colormap, 1
// where the server surely shows it (present_choice.cpp), 2 wherever the
// window can have it (see x11_shm.cpp). SdlShmWay: the way taken and why,
// as a phrase (also after a refusal). SdlShmPaletteRamp is then the
// pixel value of each palette index, to convert the display through
// (DisplayConvertThrough), and 0 while the colormap is not on the screen:
// the pixels are true colours. SdlShmPaletteStore puts the system palette
// in the colormap (nothing when it is not used). SdlShmWindowEvent: SDL's
// copy of each X event (SDL_SYSWMEVENT), for the server's word on which
// colormap is installed; 1 when that changed whether the colormap is on
// the screen (the whole window must be converted again).
// SdlShmPaletteReclaim: the window has the focus again; a colormap that
// another took the place of is installed again (a client with the focus
// and a full-screen window may); 1 when that changed it as above.
int SdlShmOpen(SDL_Window* window, int width, int height, int paletteInColormap);
void* SdlShmPixels(int* width, int* height, int* pitch);
int SdlShmIndexed();
const char* SdlShmWay();
void SdlShmPut(int top, int bottom);
void SdlShmSettle();
void SdlShmClose();
void SdlShmForget();
const uint32_t* SdlShmPaletteRamp();
void SdlShmPaletteStore(const uint32_t* palette);
int SdlShmWindowEvent(const SDL_SysWMmsg* msg);
int SdlShmPaletteReclaim();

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
// auto's verdict for a window of a 24-bit DirectColor visual on the
// server's screen: 1 when its colormap surely reaches the monitor, else 0;
// why says what was found either way.
int SdlColormapReachesScreen(struct _XDisplay* display, int screen, char* why, size_t size);
// After SDL started on X11 and before it makes a window of the program's
// own: on a screen of no true colour, SDL is told to make its windows of the
// screen's 8-bit PseudoColor visual. 0 with error saying why when the
// screen has no visual that can show the saver's colours.
int SdlChooseVisual(char* error, size_t size);
// The window made: 1 when it shows true colour (or is not on X11), 2 when
// it is of an 8-bit PseudoColor visual (its pixels the palette indices, its
// colormap the system palette: x11_shm.cpp); 0 with error saying why when
// the saver's colours cannot be shown in it. trueColour: the display is of
// true colour (MOIRAY_DEPTH=24), which an 8-bit window cannot show.
int SdlWindowShows(SDL_Window* window, int trueColour, char* error, size_t size);

// A host's window (host_window.cpp). SdlHostWindowCheck: before SDL
// starts, look the window up on the X server: the root window of the
// default screen when root is 1, else the window id. 1 with *window its id;
// 0 with error saying why (no X display, no such window, an InputOnly one).
// SdlHostWindowWatch: once SDL has taken the window, ask the server for its
// size changes and exposures (never its keys or buttons: those are the
// host's), and take the X errors about it from then on as word that the
// host destroyed it. SdlHostWindowEvent: SDL's copy of each X event
// (SDL_SYSWMEVENT); SdlHostWindowEvent and SdlHostWindowGone: 1 once the
// window is gone (its DestroyNotify, or an error about it).
// SdlHostWindowRelease: as the back end closes, clear the window to its own
// background (nothing when it is gone).
int SdlHostWindowCheck(int root, unsigned long id, unsigned long* window, char* error, size_t size);
void SdlHostWindowWatch(SDL_Window* window);
int SdlHostWindowEvent(const SDL_SysWMmsg* msg);
int SdlHostWindowGone();
void SdlHostWindowRelease(SDL_Window* window);

// The full-screen saver window on an X server (x11_lock.cpp). SdlLockOpen,
// once SDL made it: ask the server for word of windows that may cover it
// and of changes of the screen (SDL_SYSWMEVENT on); nothing when it is not
// on X11. SdlLockWindowEvent: SDL's copy of each X event (SDL_SYSWMEVENT);
// 1 when the screen changed its size or its monitors. SdlLockKeepOnTop, at
// every poll for input: the window is raised when something covers it; 1
// when the server was asked (events may have come with its replies).
// SdlLockFocusNotices: 0 while the grabs are wanted, so that SDL, which
// sees no focus change then, keeps from letting them go; 1 again after.
// SdlLockMonitors: the box that holds the monitors as they are now, the
// primary one's area within it and how many there are (see MonitorBox in
// backend.cpp), measured on the server; 0 when it cannot tell. SdlLockCover:
// move and size the window to a box (the window's new size comes back as
// SDL's size-changed event). SdlLockClose: the window is going.
void SdlLockOpen(SDL_Window* window);
int SdlLockWindowEvent(const SDL_SysWMmsg* msg);
int SdlLockKeepOnTop(DWORD now);
void SdlLockFocusNotices(int on);
int SdlLockMonitors(SDL_Rect* box, SDL_Rect* primary, int* count);
void SdlLockCover(const SDL_Rect* box);
void SdlLockClose();
