// The SDL2 back end (backend.h: SdlBackend): one real window, real input,
// the emulated display presented on screen.
#pragma once

// Before PlatformInit: 1 opens an ordinary window of the proposed size (the
// setup dialog), 0 (the default) the borderless full-screen saver window.
void SdlSetWindowed(int windowed);

// Why the back end could not start (SDL's own reason), "" when it did.
const char* SdlLastError();
