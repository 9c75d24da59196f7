// The headless back end: a virtual clock that moves only when the core has
// nothing to do, input scripted at virtual times, and callbacks at virtual
// times. Nothing here depends on the real time, so a run repeats exactly.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"

struct ScriptedInput {
    InputEvent event;
    unsigned long order;
};

struct ScriptedCall {
    DWORD at;
    HeadlessCallback fn;
    void* data;
    unsigned long order;
};

static DWORD g_clock = 0;
static std::vector<ScriptedInput> g_script; // kept sorted by time, then order
static std::vector<ScriptedCall> g_calls;   // likewise
static unsigned long g_order = 0;
static INT g_cursorX = 0, g_cursorY = 0;
static int g_refuseX = 0, g_refuseY = 0;
static int g_grab = 0;
static int g_pointerShown = 0;
static std::string g_clipboard;
static std::vector<std::string> g_helpRequests; // pages WinHelp asked to show
static INT g_primary[4];                        // x, y, width, height; width 0: one monitor
static std::vector<UINT> g_bells;               // the types of the beeps, in order

// Times are compared as distances from the clock, so a script may run across
// the wrap of the 32-bit tick count.
static LONG Until(DWORD at) { return (LONG)(at - g_clock); }

void HeadlessSetClock(DWORD now) { g_clock = now; }
DWORD HeadlessClock() { return g_clock; }

static void Script(DWORD at, int kind, INT x, INT y, int button, WORD vk, DWORD character = 0) {
    ScriptedInput s = {};
    s.event.kind = kind;
    s.event.x = x;
    s.event.y = y;
    s.event.button = button;
    s.event.vk = vk;
    s.event.scan = 0;
    s.event.character = character;
    s.event.time = at;
    s.order = ++g_order;
    auto pos =
        std::upper_bound(g_script.begin(), g_script.end(), s, [](const ScriptedInput& a, const ScriptedInput& b) {
            LONG da = Until(a.event.time), db = Until(b.event.time);
            return da < db || (da == db && a.order < b.order);
        });
    g_script.insert(pos, s);
}

void HeadlessMouseMove(DWORD at, INT x, INT y) { Script(at, INPUT_MOUSEMOVE, x, y, 0, 0); }
void HeadlessButton(DWORD at, int button, int down) {
    Script(at, down ? INPUT_BUTTONDOWN : INPUT_BUTTONUP, 0, 0, button, 0);
}
void HeadlessKey(DWORD at, WORD vk, int down) { Script(at, down ? INPUT_KEYDOWN : INPUT_KEYUP, 0, 0, 0, vk); }
void HeadlessChar(DWORD at, DWORD character) { Script(at, INPUT_CHAR, 0, 0, 0, 0, character); }
void HeadlessClose(DWORD at) { Script(at, INPUT_CLOSE, 0, 0, 0, 0); }
void HeadlessResize(DWORD at, INT width, INT height) { Script(at, INPUT_RESIZE, width, height, 0, 0); }
void HeadlessCloseRequest(DWORD at) { Script(at, INPUT_CLOSEREQUEST, 0, 0, 0, 0); }
void HeadlessActivate(DWORD at, int active) { Script(at, active ? INPUT_ACTIVATE : INPUT_DEACTIVATE, 0, 0, 0, 0); }

void HeadlessSetCursor(INT x, INT y) {
    g_cursorX = x;
    g_cursorY = y;
}

void HeadlessRefuseCursorWarp(int refuseX, int refuseY) {
    g_refuseX = refuseX ? 1 : 0;
    g_refuseY = refuseY ? 1 : 0;
}

void HeadlessAt(DWORD at, HeadlessCallback fn, void* data) {
    if (!fn) return;
    ScriptedCall c = {at, fn, data, ++g_order};
    auto pos = std::upper_bound(g_calls.begin(), g_calls.end(), c, [](const ScriptedCall& a, const ScriptedCall& b) {
        LONG da = Until(a.at), db = Until(b.at);
        return da < db || (da == db && a.order < b.order);
    });
    g_calls.insert(pos, c);
}

const char* HeadlessClipboard() { return g_clipboard.c_str(); }
void HeadlessSetClipboard(const char* text) { g_clipboard = text ? text : ""; }

int HeadlessHelpRequestCount() { return (int)g_helpRequests.size(); }
const char* HeadlessHelpRequest(int index) {
    return index >= 0 && index < (int)g_helpRequests.size() ? g_helpRequests[index].c_str() : "";
}

void HeadlessReset() {
    g_clipboard.clear();
    g_helpRequests.clear();
    g_script.clear();
    g_calls.clear();
    g_cursorX = g_cursorY = 0;
    g_refuseX = g_refuseY = 0;
    g_grab = 0;
    g_pointerShown = 0;
    memset(g_primary, 0, sizeof g_primary);
    g_bells.clear();
}

// ---- the back end -----------------------------------------------------------------

static int Open(INT* width, INT* height) {
    if (*width <= 0) *width = 640;
    if (*height <= 0) *height = 480;
    return 1;
}

static void Close() { g_grab = 0; }

static DWORD TickCount() { return g_clock; }

static int PollInput(InputEvent* event) {
    if (g_script.empty() || Until(g_script.front().event.time) > 0) return 0;
    *event = g_script.front().event;
    g_script.erase(g_script.begin());
    // the pointer is where the script put it; buttons act where it is
    if (event->kind == INPUT_MOUSEMOVE) {
        g_cursorX = event->x;
        g_cursorY = event->y;
    } else if (event->kind == INPUT_BUTTONDOWN || event->kind == INPUT_BUTTONUP) {
        event->x = g_cursorX;
        event->y = g_cursorY;
    }
    return 1;
}

// The core has nothing due. A callback whose time has come runs first
// (without moving the clock); otherwise the clock moves to the earliest of
// the deadline, the next scripted input and the next callback.
static int Wait(DWORD deadline, int hasDeadline) {
    if (!g_calls.empty() && Until(g_calls.front().at) <= 0) {
        ScriptedCall c = g_calls.front();
        g_calls.erase(g_calls.begin());
        c.fn(c.data);
        return 1;
    }
    int any = 0;
    LONG step = 0;
    auto consider = [&](DWORD at) {
        LONG d = Until(at);
        if (!any || d < step) step = d;
        any = 1;
    };
    if (hasDeadline) consider(deadline);
    if (!g_script.empty()) consider(g_script.front().event.time);
    if (!g_calls.empty()) consider(g_calls.front().at);
    if (!any) return 0;
    if (step > 0) g_clock += (DWORD)step;
    return 1;
}

static void Present() {} // there is no screen; tests read the display directly

static int WarpCursor(INT x, INT y) {
    if (g_refuseX && g_refuseY) return 0;
    if (!g_refuseX) g_cursorX = x;
    if (!g_refuseY) g_cursorY = y;
    return 1;
}

static int QueryCursor(INT* x, INT* y) {
    *x = g_cursorX;
    *y = g_cursorY;
    return 1;
}

static int SetGrab(int on) {
    g_grab = on;
    return 1;
}

static void ShowPointer(int shown) { g_pointerShown = shown; }

int HeadlessPointerShown() { return g_pointerShown; }

// No screen, no density: the core takes 96 unless MOIRAY_DPI says otherwise.
static int Dpi() { return 0; }

static int SetClipboard(const char* text) {
    HeadlessSetClipboard(text);
    return 1;
}

static int GetClipboard(char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    size_t n = std::min(g_clipboard.size(), (size_t)capacity - 1);
    memcpy(buffer, g_clipboard.data(), n);
    buffer[n] = 0;
    return (int)n;
}

// idleTimerPeriod 0: every timer exactly as set, so that a run repeats to the millisecond.
static int ShowHelp(const char* page) {
    g_helpRequests.push_back(page);
    return 1;
}

void HeadlessSetPrimaryArea(INT x, INT y, INT width, INT height) {
    g_primary[0] = x;
    g_primary[1] = y;
    g_primary[2] = width;
    g_primary[3] = height;
}

static int PrimaryArea(INT* x, INT* y, INT* width, INT* height) {
    if (g_primary[2] <= 0) return 0;
    *x = g_primary[0];
    *y = g_primary[1];
    *width = g_primary[2];
    *height = g_primary[3];
    return 1;
}

// No bell: each ring is recorded for the tests.
static void Bell(UINT type) { g_bells.push_back(type); }

int HeadlessBells() { return (int)g_bells.size(); }
UINT HeadlessBell(int index) { return index >= 0 && index < (int)g_bells.size() ? g_bells[(size_t)index] : 0; }

// hostWindow 0: no window of its own to host a dialog; dialogs keep their
// frames. unlockSession 0: no session lock to let go. monitorSize 0: the
// screen (or its primary area) is the monitor. textInput 0: TranslateMessage
// makes the characters from the keys.
static const Backend g_headless = {
    .name = "headless",
    .open = Open,
    .close = Close,
    .tickCount = TickCount,
    .pollInput = PollInput,
    .wait = Wait,
    .present = Present,
    .warpCursor = WarpCursor,
    .queryCursor = QueryCursor,
    .setGrab = SetGrab,
    .dpi = Dpi,
    .idleTimerPeriod = 0,
    .setClipboard = SetClipboard,
    .getClipboard = GetClipboard,
    .showHelp = ShowHelp,
    .showPointer = ShowPointer,
    .hostWindow = 0,
    .primaryArea = PrimaryArea,
    .unlockSession = 0,
    .monitorSize = 0,
    .textInput = 0,
    .bell = Bell,
};

const Backend* HeadlessBackend() { return &g_headless; }
