// The platform core's hot paths: the message loop as the saver drives it
// (a 1 ms timer under the headless clock, with a few windows about), and
// the profile reads and writes of the setup dialog.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/win16.h"

namespace {

LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER || message == WM_ERASEBKGND) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

char g_dir[] = "/tmp/moiray-bench-XXXXXX";

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
void RemoveDirectory() { nftw(g_dir, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void StartPlatform() {
    static int started = 0;
    if (started) return;
    char* dir = mkdtemp(g_dir);
    if (!dir) abort();
    atexit(RemoveDirectory);
    setenv("MOIRAY_WINDIR", dir, 1);
    PlatformConfig config = {};
    if (!PlatformInit(&config)) abort();
    WNDCLASS wc = {};
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = "Bench";
    RegisterClass(&wc);
    started = 1;
}

// One virtual millisecond of the saver's loop: fetch the WM_TIMER (the
// clock moves on when nothing is due), translate and dispatch it.
void BM_TimerLoop(benchmark::State& state) {
    StartPlatform();
    HWND saver = CreateWindowEx(WS_EX_TOPMOST, "Bench", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, 0);
    for (int i = 0; i < state.range(0); i++)
        CreateWindow("Bench", "", WS_CHILD | WS_VISIBLE, i, i, 10, 10, saver, 0, 0, 0);
    UINT timer = SetTimer(saver, 0, 1, nullptr);
    MSG m;
    for (auto _ : state) {
        GetMessage(&m, 0, 0, 0);
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    KillTimer(saver, timer);
    DestroyWindow(saver);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimerLoop)->Arg(0)->Arg(30);

// The settings as the saver reads them at start: eight integers from a
// control.ini with a password section and twenty presets.
void BM_ProfileReadSettings(benchmark::State& state) {
    StartPlatform();
    for (int i = 0; i < 20; i++) {
        std::string key = "SAVED_" + std::to_string(i);
        WritePrivateProfileString("Screen Saver.Moiray", key.c_str(), "Preset,2,38,21,30,20,4,1", "control.ini");
    }
    WritePrivateProfileString("ScreenSaver", "Password", "scrambled", "control.ini");
    const char* keys[] = {"Waves", "Rate", "Type", "Delay", "Tweak", "Effect", "PWProtected", "Shifted"};
    for (auto _ : state) {
        UINT sum = 0;
        for (const char* k : keys) sum += GetPrivateProfileInt("Screen Saver.Moiray", k, 1, "control.ini");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ProfileReadSettings);

// One setting written: read, change one line, write a temporary file, fsync, rename.
void BM_ProfileWrite(benchmark::State& state) {
    StartPlatform();
    int n = 0;
    for (auto _ : state) {
        std::string value = std::to_string(n++ % 100);
        WritePrivateProfileString("Screen Saver.Moiray", "Waves", value.c_str(), "control.ini");
    }
}
BENCHMARK(BM_ProfileWrite);

} // namespace

BENCHMARK_MAIN();
