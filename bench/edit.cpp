// The edit box on the headless back end: what one key costs from its
// WM_CHAR to the box repainted, and what one blink of the caret costs.
// The box stands in a plain window, in the dialogs' 8-point font, with the
// focus (so the caret is drawn too).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/win16.h"

namespace {

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// Everything that is there now: the posted message, then the paint.
void Drain() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

struct Scene {
    HWND host = 0;
    HWND box = 0;
    HFONT font = 0;
};

// A fresh platform with the box: range 0 an ordinary box, 1 a password
// box, 2 an ordinary box whose text is longer than it (it scrolls at
// every key).
Scene Start(int kind, const Backend* backend = 0) {
    PlatformShutdown();
    HeadlessReset();
    HeadlessSetClock(0);
    PlatformConfig config = {};
    config.backend = backend;
    if (!PlatformInit(&config)) abort();
    WNDCLASS wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "BenchHost";
    RegisterClass(&wc);
    Scene s;
    s.host = CreateWindow("BenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, 0, 0, 0, 0);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    if (kind == 1) style |= ES_PASSWORD;
    const char* text = kind == 2 ? "a text that is longer than its box, to scroll" : "Moiray";
    s.box = CreateWindow("EDIT", text, style, 20, 20, 150, 20, s.host, (HMENU)1, 0, 0);
    s.font = CreateFont(-MulDiv(8, PlatformDpi(), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                        "MS Sans Serif");
    SendMessage(s.box, WM_SETFONT, s.font, 0);
    SetFocus(s.box);
    SendMessage(s.box, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0xFFFF)); // the caret at the end
    Drain();
    return s;
}

// Two keys an iteration: a letter typed at the end, then Backspace, each
// posted as WM_CHAR and followed by the box's repaint through the queue.
void BM_EditKey(benchmark::State& state) {
    Scene s = Start((int)state.range(0));
    for (auto _ : state) {
        PostMessage(s.box, WM_CHAR, 'x', 0);
        Drain();
        PostMessage(s.box, WM_CHAR, 8, 0);
        Drain();
    }
    state.SetItemsProcessed(2 * state.iterations());
    state.SetLabel("items: keys");
    DeleteObject(s.font);
    PlatformShutdown();
}
BENCHMARK(BM_EditKey)->Arg(0)->Arg(1)->Arg(2);

// The same two keys as a layout types them: each key's key-down and
// key-up through the back end's input, the letter's character (an e acute)
// as the text input that follows its key-down, and Backspace's character
// from TranslateMessage.
Backend g_typing;
void BM_EditLayoutKey(benchmark::State& state) {
    g_typing = *HeadlessBackend();
    g_typing.textInput = 1;
    Scene s = Start(0, &g_typing);
    for (auto _ : state) {
        DWORD t = HeadlessClock();
        HeadlessKey(t, 'E', 1);
        HeadlessChar(t, 0xE9);
        HeadlessKey(t, 'E', 0);
        Drain();
        HeadlessKey(t, VK_BACK, 1);
        HeadlessKey(t, VK_BACK, 0);
        Drain();
    }
    state.SetItemsProcessed(2 * state.iterations());
    state.SetLabel("items: keys");
    DeleteObject(s.font);
    PlatformShutdown();
}
BENCHMARK(BM_EditLayoutKey);

// One blink: the clock reaches the caret timer, its WM_TIMER is fetched and
// dispatched, and the caret's columns are drawn or taken away. A Shift key
// sent each time (which the box only takes as input) keeps the caret from
// resting after its idle blinks.
void BM_EditCaretBlink(benchmark::State& state) {
    Scene s = Start(0);
    DWORD now = 0;
    for (auto _ : state) {
        SendMessage(s.box, WM_KEYDOWN, VK_SHIFT, 0);
        now += 500;
        HeadlessSetClock(now);
        Drain();
    }
    if (GetTickCount() != now) state.SkipWithError("the clock did not follow");
    state.SetItemsProcessed(state.iterations());
    DeleteObject(s.font);
    PlatformShutdown();
}
BENCHMARK(BM_EditCaretBlink);

} // namespace

BENCHMARK_MAIN();
