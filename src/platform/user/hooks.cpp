// Message-filter hooks, registered window messages, callable procedure
// instances, far pointers carried in lParam, and the system metrics.
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/user/user_internal.h"

// ---- hooks ---------------------------------------------------------------------
// Each hook kind keeps a chain, the hook installed last first.

static std::map<INT, std::vector<HOOKPROC>> g_hooks;

HOOKPROC SetWindowsHook(INT hookId, HOOKPROC proc) {
    if (!proc) return 0;
    auto& chain = g_hooks[hookId];
    HOOKPROC previous = chain.empty() ? 0 : chain.front();
    chain.insert(chain.begin(), proc);
    return previous;
}

BOOL UnhookWindowsHook(INT hookId, HOOKPROC proc) {
    auto found = g_hooks.find(hookId);
    if (found == g_hooks.end()) return FALSE;
    auto& chain = found->second;
    auto it = std::find(chain.begin(), chain.end(), proc);
    if (it == chain.end()) return FALSE;
    chain.erase(it);
    return TRUE;
}

// Hands the call to the hook that was installed before the caller; when
// that one has been removed meanwhile, nothing is called.
LRESULT DefHookProc(INT code, WPARAM wParam, LPARAM lParam, HOOKPROC* nextHook) {
    if (!nextHook || !*nextHook) return 0;
    HOOKPROC next = *nextHook;
    for (auto& entry : g_hooks) {
        if (std::find(entry.second.begin(), entry.second.end(), next) != entry.second.end())
            return next(code, wParam, lParam);
    }
    return 0;
}

BOOL CallMsgFilter(MSG* msg, INT code) {
    auto found = g_hooks.find(WH_MSGFILTER);
    if (!msg || found == g_hooks.end() || found->second.empty()) return FALSE;
    HOOKPROC first = found->second.front();
    LPARAM p = FarPointerMake(msg);
    LRESULT r = first(code, 0, p);
    FarPointerRelease(p);
    return r ? TRUE : FALSE;
}

// ---- registered messages --------------------------------------------------------

static std::vector<std::string> g_messageNames;

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || IS_INTRESOURCE(name) || !name[0]) return 0;
    for (size_t i = 0; i < g_messageNames.size(); i++)
        if (lstrcmpi(g_messageNames[i].c_str(), name) == 0) return (UINT)(0xC000 + i);
    if (g_messageNames.size() >= 0x4000) return 0;
    g_messageNames.push_back(name);
    return (UINT)(0xC000 + g_messageNames.size() - 1);
}

// ---- procedure instances ----------------------------------------------------------
// In one flat address space a procedure's instance is the procedure itself.

static int g_failProcInstances = 0;

void PlatformFailProcInstances(int fail) { g_failProcInstances = fail; }

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance) {
    if (g_failProcInstances || !proc) return 0;
    return proc;
}

void FreeProcInstance(FARPROC proc) {}

// There are no loadable modules here, so no procedure can be found in one.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name) { return 0; }

// ---- far pointers -----------------------------------------------------------------

static std::unordered_map<LPARAM, void*> g_farPointers;
static LPARAM g_nextFarPointer = 0x00010000;

LPARAM FarPointerMake(void* pointer) {
    if (!pointer) return 0;
    for (int tries = 0; tries < 1000000; tries++) {
        LPARAM value = g_nextFarPointer;
        g_nextFarPointer = value >= 0x7FFFFFF0 ? 0x00010000 : value + 1;
        if (!g_farPointers.count(value)) {
            g_farPointers[value] = pointer;
            return value;
        }
    }
    return 0;
}

void* FarPointerGet(LPARAM value) {
    auto it = g_farPointers.find(value);
    return it == g_farPointers.end() ? nullptr : it->second;
}

void FarPointerRelease(LPARAM value) { g_farPointers.erase(value); }

// ---- window procedures as GWL_WNDPROC values ------------------------------------

static std::vector<WNDPROC> g_procs;

LONG ProcToken(WNDPROC proc) {
    if (!proc) return 0;
    for (size_t i = 0; i < g_procs.size(); i++)
        if (g_procs[i] == proc) return (LONG)(0x7F000000 + i);
    g_procs.push_back(proc);
    return (LONG)(0x7F000000 + g_procs.size() - 1);
}

WNDPROC ProcFromToken(LONG token) {
    if (token < 0x7F000000) return 0;
    size_t i = (size_t)(token - 0x7F000000);
    return i < g_procs.size() ? g_procs[i] : 0;
}

// ---- system metrics -----------------------------------------------------------------

INT GetSystemMetrics(INT index) {
    UserState& u = User();
    switch (index) {
    case SM_CXSCREEN: return u.screenWidth;
    case SM_CYSCREEN: return u.screenHeight;
    case SM_CXICON:
    case SM_CYICON: return MulDiv(32, PlatformDpi(), 96); // the system's icons grow with the DPI
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_PENWINDOWS: return 0; // no pen extensions
    default: return 0;
    }
}

// Only the primary monitor's area is asked: the back end's, else the whole
// screen. Other actions fail.
BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT flags) {
    UserState& u = User();
    if (action != SPI_GETWORKAREA || !value) return FALSE;
    RECT* area = (RECT*)value;
    *area = {0, 0, u.screenWidth, u.screenHeight};
    INT x, y, w, h;
    if (u.backend && u.backend->primaryArea && u.backend->primaryArea(&x, &y, &w, &h) && w > 0 && h > 0) {
        // kept within the screen
        RECT inside = {x, y, (INT)(x + w), (INT)(y + h)};
        if (inside.left < 0) inside.left = 0;
        if (inside.top < 0) inside.top = 0;
        if (inside.right > u.screenWidth) inside.right = u.screenWidth;
        if (inside.bottom > u.screenHeight) inside.bottom = u.screenHeight;
        if (inside.left < inside.right && inside.top < inside.bottom) *area = inside;
    }
    u.workArea = *area;
    return TRUE;
}

// The display's bell, through the back end's hook (XBell on X11; the
// headless back end counts the rings).
void MessageBeep(UINT type) {
    UserState& u = User();
    if (u.backend && u.backend->bell) u.backend->bell(type);
}

void PlatformHooksReset() {
    g_hooks.clear();
    g_messageNames.clear();
    g_farPointers.clear();
    g_nextFarPointer = 0x00010000;
}
