// The X server's screen as x11_present_check reads it, through a connection
// of its own (screen.cpp: the X library's headers name a Display of their
// own, so they stay apart from the platform's).
#pragma once

#include <cstdint>

// Connect to $DISPLAY; 1 on success.
int ScreenOpen();
void ScreenClose();
// The root window's top-left width x height pixels as 0xRRGGBB, as a
// display shows them: each pixel value through the colormap installed now.
// raw (may be 0): the pixel values themselves. 1 when read.
int ScreenRead(uint32_t* out, int width, int height, uint32_t* raw);
// Install the screen's default colormap in place of the program's (on 1),
// as a window manager or another program may, or the colormap of the
// program's window again (0). 1 when it is installed now.
int ScreenInstallDefault(int on);
// Move the keyboard focus away from the program's window (0: to the root
// window) or to it (1), as a window manager would. 1 when done.
int ScreenFocusWindow(int on);
// Own the selection by which a compositing manager makes itself known on
// the default screen, for as long as the connection stays. 1 when owned.
int ScreenPoseAsCompositor();
// Let the selection go, as a compositing manager that ends does.
void ScreenStopPosing();
