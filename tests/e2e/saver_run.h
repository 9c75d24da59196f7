// Whole runs of the saver on the headless back end: SaverMain with a command
// line, scripted input, and checks at chosen virtual times.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/display.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/harness.h"
#include "support/saver_records.h"

class SaverRun : public PlatformTest {
protected:
    // The platform afresh, and the saver's records as a new process has them.
    void SetUp() override {
        PlatformTest::SetUp();
        SaverRecordsAsAtStart();
    }

    // Run fn once the virtual clock has reached `at`.
    void At(DWORD at, std::function<void()> fn) {
        checks.push_back(std::move(fn));
        HeadlessAt(at, &SaverRun::Trampoline, &checks.back());
    }

    // Run SaverMain; a saver window still there at `limit` is destroyed
    // (forcedEnd = 1), so that a saver that does not close ends the run.
    INT Run(const char* commandLine = "/s", DWORD limit = 2000, HINSTANCE previous = 0) {
        At(limit, [this] {
            if (SaverWindow != 0 && IsWindow(SaverWindow)) {
                forcedEnd = 1;
                DestroyWindow(SaverWindow);
            }
        });
        INT code = SaverMain(instance, previous, commandLine, 1);
        endTime = HeadlessClock();
        return code;
    }

    // The saver window exists and is visible.
    static int SaverRunning() { return SaverWindow != 0 && IsWindow(SaverWindow) && IsWindowVisible(SaverWindow); }

    // Every pixel of the display shows black.
    static int ScreenAllBlack() {
        Display* d = DisplayGet();
        for (INT y = 0; y < d->height; y++)
            for (INT x = 0; x < d->width; x++)
                if ((DisplayPixel(x, y) & 0xFFFFFF) != 0) return 0;
        return 1;
    }

    static std::vector<uint32_t> SystemPalette() {
        Display* d = DisplayGet();
        return std::vector<uint32_t>(d->systemPalette, d->systemPalette + 256);
    }

    int forcedEnd = 0;
    DWORD endTime = 0;

private:
    static void Trampoline(void* data) { (*static_cast<std::function<void()>*>(data))(); }
    std::deque<std::function<void()>> checks; // a deque keeps the addresses handed out
};
