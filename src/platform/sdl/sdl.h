// The SDL2 back end (backend.h: SdlBackend): one real window, real input,
// the emulated display presented on screen.
#pragma once

// Before PlatformInit: 1 opens an ordinary window of the proposed size (the
// setup dialog), 0 (the default) the borderless full-screen saver window.
void SdlSetWindowed(int windowed);
// Before PlatformInit: 1 opens the saver in an ordinary desktop window
// (--window): the windowed window, resizable, titled "Moiray"; a change of
// its size arrives as INPUT_RESIZE, as a host's window's does.
void SdlSetDesktopWindow(int on);
// Before PlatformInit: draw in a window a host handed over (host is a
// PlatformHost: PLATFORM_HOST_ROOT or PLATFORM_HOST_WINDOW with windowId)
// instead of a window of the program's own. The window's size is the
// screen's; input is the host's (none is read, nothing is grabbed, the
// pointer is left alone); a change of the window's size arrives as
// INPUT_RESIZE. PlatformInit fails, with SdlLastError saying why, when the
// window does not exist.
void SdlSetHost(int host, unsigned long windowId);

// 1 when the X server of DISPLAY is Xwayland (its XWAYLAND extension), 0
// when not or when it cannot be reached. Asked before the back end starts.
int SdlServerIsXwayland();

// Why the back end could not start (SDL's own reason), "" when it did.
const char* SdlLastError();
