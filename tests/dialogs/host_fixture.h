// What the tests of single controls share: a platform at a chosen DPI
// (MOIRAY_DPI) with, at the screen's top left, a white top-level window
// that hosts the controls (its client coordinates are the screen's) and
// writes down each WM_COMMAND its children send. A fixture may answer
// messages of the host first, and runs the queue its own way.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "support/harness.h"

// One WM_COMMAND the host heard.
struct ControlCommand {
    HWND window; // the host
    WPARAM id;
    HWND control;
    WORD notification;
};

class ControlHostTest : public PlatformTest {
protected:
    void TearDown() override {
        unsetenv("MOIRAY_DPI");
        PlatformTest::TearDown();
    }
    // Answers a message of the host before the usual handling: 1 with
    // *result set when it did.
    using HostAnswer = std::function<int(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

    // A fresh platform at this DPI, nothing heard, and the host of this
    // size, whose messages `answer` sees first when given.
    void StartHost(int dpi, INT width, INT height, HostAnswer answer = nullptr) {
        setenv("MOIRAY_DPI", std::to_string(dpi).c_str(), 1);
        StartPlatform(640, 480, DISPLAY_MODE_8);
        Heard().clear();
        Answer() = std::move(answer);
        WNDCLASS wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = instance;
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "ControlHost";
        ASSERT_TRUE(RegisterClass(&wc));
        host = CreateWindow("ControlHost", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, instance, 0);
        ASSERT_TRUE(host);
    }
    // The commands heard since the start, in order.
    static std::vector<ControlCommand>& Heard() {
        static std::vector<ControlCommand> heard;
        return heard;
    }
    // Fetch without waiting and dispatch everything that is there now
    // (scripted input due, paints, due timers).
    static void Drain() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    HWND host = 0;

private:
    static HostAnswer& Answer() {
        static HostAnswer answer;
        return answer;
    }
    static LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        LRESULT result = 0;
        if (Answer() && Answer()(window, message, wParam, lParam, &result)) return result;
        if (message == WM_COMMAND) {
            Heard().push_back(ControlCommand{window, wParam, (HWND)LOWORD(lParam), HIWORD(lParam)});
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
};
