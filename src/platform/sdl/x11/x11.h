// The X11 pieces of the SDL back end: what SDL does not do on an X server,
// done by our own requests on the server. Only the files of this folder
// include the X library's headers; backend.cpp and text_input.cpp call
// these, and each answers "not X11" (as it says) when SDL's window is not
// on an X server; the back end then uses SDL's own pointer, window surface
// and grab.
//
// Two connections, both taken in connection.cpp: SDL's own, for its window,
// from X11Attach to X11Detach (every piece below that acts on the window
// uses it), and before SDL starts, a short one of the checks' own
// (X11ChooseVisual, X11HostWindowCheck, SdlServerIsXwayland).
//
// What each file owns:
//   connection.cpp   the two connections, the pointer's position, the grab,
//                    the wait on the connection
//   keyboard.cpp     the layout's AltGr, the bell
//   screen_dpi.cpp   the server's Xft.dpi
//   visual.cpp       the visual SDL's windows get, whether the window can
//                    show the saver's colours, whether a colormap reaches
//                    the monitor
//   shm.cpp          the window's pixels in shared memory, the palette in
//                    its colormap
//   lock.cpp         the full-screen saver window kept on top and given the
//                    focus, the monitors after a change of the screen
//   host_window.cpp  a host's window, checked and watched
//   xwayland.cpp     whether the server is Xwayland
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/win16.h"

// ---- connection.cpp -------------------------------------------------------------

// SDL made its window: take SDL's connection and the window's X id for the
// pieces below; 1 when the window is on X11, 0 when not (everything below
// then answers "not X11"). X11Detach, as the window goes.
int X11Attach(SDL_Window* window);
void X11Detach();
// The pointer's position on the screen, asked of the server: 1 with it, 0
// when that is not possible (SDL's own idea is used then). SDL's global
// mouse state on X11 is a cache that misses moves made by other clients and
// our own warps.
int X11PointerQuery(int* x, int* y);
// Grab the keyboard and the pointer for the window: 1 when both are held
// now (asking again while they are held keeps them), 0 when another client
// holds one of them (the other is held all the same), -1 when the window is
// not on X11. X11Ungrab lets both go.
int X11Grab();
void X11Ungrab();
// Wait up to timeout ms (-1: no limit) for the connection to have something
// to read: 1 when it has (or a signal came), 0 when the time ran out, -1
// when there is no connection to wait on (not X11). flush: send what the X
// library holds first (needed after SDL had a turn).
int X11ConnectionWait(int timeout, int flush);

// ---- keyboard.cpp ---------------------------------------------------------------

// 1 where the layout makes the right Alt key its third-level shift (AltGr);
// asked again by text_input.cpp when SDL says the keymap changed.
int X11RightAltIsLevel3();
// Ring the server's bell at its own volume (the back end's bell hook).
void X11Bell();

// ---- screen_dpi.cpp -------------------------------------------------------------

// The server's "Xft.dpi" resource (what xrdb loaded; desktops write it from
// their font settings) when it lies from 48 to 960, else 0.
int X11XftDpi();

// ---- visual.cpp -----------------------------------------------------------------

// After SDL started on X11 and before it makes a window of the program's
// own: on a screen of no true colour, SDL is told to make its windows of the
// screen's 8-bit PseudoColor visual. 0 with error saying why when the
// screen has no visual that can show the saver's colours.
int X11ChooseVisual(char* error, size_t size);
// The window attached: 1 when it shows true colour (or is not on X11), 2
// when it is of an 8-bit PseudoColor visual (its pixels the palette
// indices, its colormap the system palette: shm.cpp); 0 with error saying
// why when the saver's colours cannot be shown in it. trueColour: the
// display is of true colour (MOIRAY_DEPTH=24), which an 8-bit window cannot
// show.
int X11WindowShows(int trueColour, char* error, size_t size);
// auto's verdict for a window of a 24-bit DirectColor visual on the
// server's screen: 1 when its colormap surely reaches the monitor, else 0;
// why says what was found either way.
int X11ColormapReachesScreen(struct _XDisplay* display, int screen, char* why, size_t size);

// ---- shm.cpp --------------------------------------------------------------------

// The window's pixels in memory shared with a local X server, sent without
// waiting for the server. X11ShmOpen makes them for the attached window at
// width x height: 1 when they can be used, 0 when not (not X11, a remote
// server, no MIT-SHM, a window whose pixels are not 32-bit XRGB, a refused
// attachment). X11ShmPixels: where they are, their size and their row
// pitch in pixels (0 before a successful open). X11ShmPut sends rows
// [top, bottom) to the window; X11ShmSettle waits until the server has
// taken what was sent, and must come before the pixels are written again.
// X11ShmClose lets them go while the connection is open; X11ShmForget
// frees our side only, for a connection that is gone.
// A window of an 8-bit PseudoColor visual is always taken, through a plain
// image where shared memory is not to be had: its pixels are the palette
// indices (X11ShmIndexed; X11ShmPixels are then bytes) and its colormap of
// its own holds the system palette. So is a window of a 30-bit visual (10
// bits a channel), which SDL's window surface cannot show: its pixels are
// written as XRGB, then widened in place by X11ShmDeepen (nothing for other
// windows), which must follow every conversion of rows.
// paletteInColormap: the palette is to go to the window's colormap, 1
// where the server surely shows it (visual.cpp), 2 wherever the window can
// have it (see shm.cpp). X11ShmWay: the way taken and why, as a phrase
// (also after a refusal). X11ShmPaletteRamp is then the pixel value of each
// palette index, to convert the display through (DisplayConvertThrough),
// and 0 while the colormap is not on the screen: the pixels are true
// colours. X11ShmPaletteStore puts the system palette in the colormap
// (nothing when it is not used). X11ShmWindowEvent: SDL's copy of each X
// event (SDL_SYSWMEVENT), for the server's word on which colormap is
// installed; 1 when that changed whether the colormap is on the screen (the
// whole window must be converted again). X11ShmPaletteReclaim: the window
// has the focus again; a colormap that another took the place of is
// installed again (a client with the focus and a full-screen window may); 1
// when that changed it as above. X11ShmPaletteKeep, at every poll for
// input: the colormap of an override-redirect window, which no window
// manager installs, is installed again when another took its place; 1 as
// above.
int X11ShmOpen(int width, int height, int paletteInColormap);
void* X11ShmPixels(int* width, int* height, int* pitch);
int X11ShmIndexed();
const char* X11ShmWay();
void X11ShmPut(int top, int bottom);
void X11ShmSettle();
void X11ShmDeepen(int top, int bottom);
void X11ShmClose();
void X11ShmForget();
const uint32_t* X11ShmPaletteRamp();
void X11ShmPaletteStore(const uint32_t* palette);
int X11ShmWindowEvent(const SDL_SysWMmsg* msg);
int X11ShmPaletteReclaim();
int X11ShmPaletteKeep(DWORD now);

// ---- lock.cpp -------------------------------------------------------------------

// The full-screen saver window. X11LockOpen, once it is attached: ask the
// server for word of windows that may cover it and of changes of the screen
// (SDL_SYSWMEVENT on); nothing when it is not on X11. X11LockWindowEvent:
// SDL's copy of each X event (SDL_SYSWMEVENT); 1 when the screen changed its
// size or its monitors. X11LockKeepOnTop, at every poll for input: the
// window is raised when something covers it; 1 when the server was asked
// (events may have come with its replies). X11LockFocusNotices: 0 while the
// grabs are wanted, so that SDL, which sees no focus change then, keeps from
// letting them go; 1 again after. X11LockMonitors: the box that holds the
// monitors as they are now, the primary one's area within it and how many
// there are (see MonitorBox in backend.cpp), measured on the server; 0 when
// it cannot tell. X11LockCover: move and size the window to a box (the
// window's new size comes back as SDL's size-changed event). X11LockClose:
// the window is going.
void X11LockOpen();
int X11LockWindowEvent(const SDL_SysWMmsg* msg);
int X11LockKeepOnTop(DWORD now);
void X11LockFocusNotices(int on);
int X11LockMonitors(SDL_Rect* box, SDL_Rect* primary, int* count);
void X11LockCover(const SDL_Rect* box);
void X11LockClose();

// ---- host_window.cpp ------------------------------------------------------------

// A host's window. X11HostWindowCheck: before SDL starts, look the window up
// on the X server: the root window of the default screen when root is 1,
// else the window id. 1 with *window its id; 0 with error saying why (no X
// display, no such window, an InputOnly one). X11HostWindowWatch: once SDL
// has taken the window and it is attached, ask the server for its size
// changes and exposures (never its keys or buttons: those are the host's),
// and take the X errors about it from then on as word that the host
// destroyed it. X11HostWindowEvent: SDL's copy of each X event
// (SDL_SYSWMEVENT); X11HostWindowEvent and X11HostWindowGone: 1 once the
// window is gone (its DestroyNotify, or an error about it).
// X11HostWindowRelease: as the back end closes, clear the window to its own
// background (nothing when it is gone).
int X11HostWindowCheck(int root, unsigned long id, unsigned long* window, char* error, size_t size);
void X11HostWindowWatch();
int X11HostWindowEvent(const SDL_SysWMmsg* msg);
int X11HostWindowGone();
void X11HostWindowRelease();
