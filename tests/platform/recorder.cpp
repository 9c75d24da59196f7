/*
 * Logs each message that reaches a window of the test class, then lets a test's callback answer it
 * or hands it to DefWindowProc. The log and the callback sit in one state shared by the whole
 * process, so the queries at the end cover all windows of the class together.
 */
#include "recorder.h"

#include <algorithm>

RecorderState& Recorder() {
    static RecorderState state;
    return state;
}

LRESULT RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logging comes before the callback, so answered messages are recorded too, and a message sent
    // while handling this one lands after it.
    Recorder().seen.push_back(Seen{window, message, wParam, lParam, GetTickCount()});
    LRESULT result = 0;
    if (Recorder().answer && Recorder().answer(window, message, wParam, lParam, &result)) return result;
    return DefWindowProc(window, message, wParam, lParam);
}

void RegisterRecorderClass(HINSTANCE instance, HBRUSH background, UINT style) {
    WNDCLASS wc = {};
    wc.style = style;
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = instance;
    wc.hbrBackground = background;
    wc.lpszClassName = "Recorder";
    RegisterClass(&wc);
}

HWND MakeWindow(HINSTANCE instance, DWORD style, INT x, INT y, INT w, INT h, HWND parent, DWORD exStyle) {
    return CreateWindowEx(exStyle, "Recorder", "", style, x, y, w, h, parent, 0, instance, nullptr);
}

std::vector<UINT> Messages(const std::vector<UINT>& wanted) {
    std::vector<UINT> out;
    for (auto& s : Recorder().seen)
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), s.message) != wanted.end())
            out.push_back(s.message);
    return out;
}

std::vector<Seen> SeenOf(UINT message) {
    std::vector<Seen> out;
    for (auto& s : Recorder().seen)
        if (s.message == message) out.push_back(s);
    return out;
}
