// A saver run on the headless platform, as the renderer's tests start one:
// the screen, the random seed, the saver's DC and the settings the images
// are made from.
#pragma once

#include "platform/kernel/random.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/harness.h"

class RenderRunTest : public PlatformTest {
protected:
    // The platform is restarted unless it already has the screen SetUp gave
    // it (640 x 480 with 256 colours). Tweak is the palette's renewal rate.
    void StartRun(INT width, INT height, int mode, WORD seed, INT waves, INT tweak) {
        if (width != 640 || height != 480 || mode != DISPLAY_MODE_8) StartPlatform(width, height, mode);
        RandomSeed(seed);
        SaverDC = GetDC(0);
        SaverDCWindow = 0;
        SaverSettings.ScreenWidth = width;
        SaverSettings.ScreenHeight = height;
        SaverSettings.Waves = waves;
        SaverSettings.Rate = 38;
        SaverSettings.Type = 21;
        SaverSettings.Delay = 30;
        SaverSettings.Tweak = tweak;
        SaverSettings.Effect = 4;
        SaverSettings.Shifted = 1;
        ClearScreen();
    }
    void TearDown() override {
        if (RenderState.started) RenderShutdown();
        RenderImageFinishedHook = 0;
        PlatformTest::TearDown();
    }
};
