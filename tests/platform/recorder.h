// A window class whose procedure writes down every message it gets, for
// the window tests. Individual tests answer chosen messages through
// `Recorder().answer`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "support/harness.h"

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

struct RecorderState {
    std::vector<Seen> seen;
    // return 1 and set *result to answer a message instead of DefWindowProc
    std::function<int(HWND, UINT, WPARAM, LPARAM, LRESULT*)> answer;
};

RecorderState& Recorder();
LRESULT RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers "Recorder" (once per process) with the given background brush.
void RegisterRecorderClass(HINSTANCE instance, HBRUSH background = 0, UINT style = 0);
HWND MakeWindow(HINSTANCE instance, DWORD style, INT x, INT y, INT w, INT h, HWND parent = 0, DWORD exStyle = 0);
// The messages seen, in order, keeping only those in `wanted` (all when empty).
std::vector<UINT> Messages(const std::vector<UINT>& wanted = {});
std::vector<Seen> SeenOf(UINT message);

// A fresh platform with the recorder's class registered and nothing seen.
class RecorderTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Recorder() = RecorderState{};
        RegisterRecorderClass(instance);
    }
    // Fetch without waiting and dispatch everything that is there now.
    void Drain() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
};
