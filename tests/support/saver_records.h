// The saver's records as a new process has them, for the tests and the fuzz
// targets that run the saver again and again in one process (no gtest
// here: the fuzz targets include it too). The program runs SaverMain once
// per process, and a run leaves the shell's records as it ended them
// (ClosePending set by the close, say), the renderer's count of finished
// images and the palette's effect as it chose it, which the next run reads.
// (The lock and the prompt start afresh with each run by themselves:
// UnlockRunStart.)
#pragma once

#include "palette/palette.h"
#include "render/render.h"
#include "shell/shell.h"

inline void SaverRecordsAsAtStart() {
    SaverWindow = 0;
    DrawTimer = 0;
    MouseReference = POINT{0, 0};
    MouseReferenceSet = 0;
    ClosePending = 0;
    RenderState = RenderStateRecord();
    currentEffect = 4; // random, as at program start
}
