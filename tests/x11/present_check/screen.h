// The X server's screen as x11_present_check reads it, through a connection
// of its own (screen.cpp: the X library's headers name a Display of their
// own, so they stay apart from the platform's).
#pragma once

#include <cstdint>

// Connect to $DISPLAY; 1 on success.
int ScreenOpen();
void ScreenClose();
// The root window's top-left width x height pixels as 0xRRGGBB; 1 when read.
int ScreenRead(uint32_t* out, int width, int height);
