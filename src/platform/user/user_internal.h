// Private records of the window manager: classes, windows, the queue,
// timers and the input state. Shared by the files of user/ and by the
// platform start-up in kernel/.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/win16.h"

struct WindowClass {
    std::string name;
    ATOM atom;
    UINT style;
    WNDPROC proc;
    INT clsExtra;
    INT wndExtra;
    HINSTANCE instance;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
    int windows; // windows of this class that exist
};

struct Window {
    HWND handle = 0;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0; // the desktop for top-level windows
    HWND owner = 0;  // top-level windows only
    HINSTANCE instance = 0;
    WORD id = 0;              // child windows: the menu argument of the creation
    RECT rect = {0, 0, 0, 0}; // window rectangle: client coordinates of the parent (screen for top-level)
    std::string text;
    std::vector<BYTE> extra;
    std::vector<HWND> children; // front (top of the z-order) first
    int shownOnce = 0;
    int destroying = 0;
    int invalid = 0; // part of the client area needs WM_PAINT
    int eraseNeeded = 0;
    RECT invalidRect = {0, 0, 0, 0}; // client coordinates
    int frameInvalid = 0;            // the frame and caption are to be drawn again (WM_NCPAINT at BeginPaint)
    int captionActive = 0;           // the last WM_NCACTIVATE said active: the caption is drawn so
    int systemMenuCopy = 0;          // GetSystemMenu(window, FALSE) made the menu the window's own
    UINT closeState = 0;             // its Close item: 0 or MF_GRAYED | MF_DISABLED
    DisplayBits under;               // a pop-up of a CS_SAVEBITS class: what it covers (window.cpp)
};

struct TimerRecord {
    HWND window;
    UINT id;       // the id as given (window timers) or as allocated (timers without window)
    UINT returned; // the value SetTimer returned for it
    UINT period;
    DWORD due;
    TIMERPROC proc;
    LPARAM procToken;     // lParam of its WM_TIMER: 0 without procedure
    unsigned long serial; // creation order
};

struct UserState {
    const Backend* backend = nullptr;
    INT screenWidth = 640;
    INT screenHeight = 480;
    RECT workArea = {0, 0, 640, 480}; // SPI_GETWORKAREA's last answer: what windows were centred on
    HINSTANCE instance = 0;

    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<std::unique_ptr<Window>> windowTable; // indexed by handle (sparse)
    std::vector<HWND> live;                           // the handles in use, in creation order
    HWND desktop = 0;
    HWND nextHandle = 0;

    std::deque<MSG> posted;
    std::deque<MSG> inputMessages;
    int quitPending = 0;
    INT quitCode = 0;

    std::vector<TimerRecord> timers;
    unsigned long timerSerial = 0;
    UINT nextFreeTimerId = 1;
    uint32_t seenRowChanges = 0; // the display's rowChanges when last looked at
    DWORD pictureStillSince = 0; // when they last differed

    HWND focus = 0;
    HWND active = 0;
    HWND lastActive = 0; // the window that was active when the program lost activation
    HWND capture = 0;
    int appActive = 0;
    HCURSOR cursor = 0;
    INT cursorCount = 0;
    POINT lastCursor = {0, 0};
    BYTE keyState[256] = {};
    // the window the last key went down in, and that key's lParam: a
    // character typed (INPUT_CHAR) goes there, as TranslateMessage's would
    HWND keyTarget = 0;
    LPARAM keyLParam = 0;

    // double clicks
    DWORD lastClickTime = 0;
    int lastClickButton = -1;
    HWND lastClickWindow = 0;
    POINT lastClickPos = {0, 0};
};

UserState& User();

// Start and end the window system (PlatformInit, PlatformShutdown).
void UserStart(const Backend* backend, INT width, INT height, HINSTANCE instance);
void UserStop();
// The back end's window as the desktop's window of a dialog without owner
// whose client area is width by height (Backend.hostWindow), asked by
// DialogCreate: only while no other top-level window without owner exists.
// 1 when the window hosts it; the screen (the display, SM_CXSCREEN and
// SM_CYSCREEN, the desktop window) is then the dialog's client area. 0 when
// not: a back end without the hook, or one that refused.
int UserHostDialog(INT width, INT height, LPCSTR title);
// The screen became width by height, or its primary monitor moved
// (INPUT_RESIZE: a host resized the window the program draws in, or the
// saver window followed the monitors): the display, the screen's metrics
// and the desktop take the new size, each top-level window that covered the
// whole old screen is moved to cover the new one (WM_SIZE tells it), and
// the other top-level windows keep their place to the primary monitor's
// middle (the unlock prompt stays centred on it), their top-left corner on
// the screen. 0 when the display could not take the size (then nothing
// changes).
int UserScreenResize(INT width, INT height);

Window* WindowGet(HWND handle); // 0 when no such window
// Screen position of the client area's top-left corner.
POINT WindowClientOrigin(const Window* w);
// Frame thickness and caption height that the style gives.
void WindowFrame(DWORD style, DWORD exStyle, INT* border, INT* caption);
// The window and all its ancestors have WS_VISIBLE.
int WindowOnScreen(const Window* w);
// The top-level window that holds w (w itself when it is top-level).
HWND WindowTopLevel(HWND w);
// Every window handle that exists, desktop included.
std::vector<HWND> WindowAll();

// Timers of a window go with it.
void TimersKillForWindow(HWND window);
// The earliest due time of the timers that a fetch with this filter may deliver.
int TimersNextDue(HWND filter, UINT first, UINT last, DWORD* due);
// A due timer matching the filter: fills msg; when remove, schedules its next time.
int TimersTake(MSG* msg, HWND filter, UINT first, UINT last, int remove);
TimerRecord* TimerByToken(LPARAM token);

// Messages for a window that is going away are dropped.
void QueueDropWindow(HWND window);
int MessageMatches(const MSG* msg, HWND filter, UINT first, UINT last);

// Focus, capture and activation when a window goes away or is hidden.
void InputWindowGone(HWND window);
// Activate a top-level window (0: none). Returns 1 when the change happened,
// 0 when the window that is active refused to give up the activation.
int ActivateWindow(HWND window, int clicked);
// The program as a whole gains or loses activation.
void AppActivate(int on);
// Take one due input event from the back end and turn it into a queued
// message (or its effect: activation, close). 0 when none was due.
int InputConvertOne();

// Registry of window procedures for GWL_WNDPROC values.
LONG ProcToken(WNDPROC proc);
WNDPROC ProcFromToken(LONG token);

// The window's frame and caption are to be drawn again, and its client
// area with its children (a window above it went away or moved).
void WindowInvalidateWhole(HWND window);

// The frame, caption and system-menu box of a window (nonclient.cpp), as
// its styles give them and as WM_NCACTIVATE last said (active: a navy
// caption with white text; inactive: white with black text). Called by
// DefWindowProc for WM_NCPAINT and WM_NCACTIVATE and when the caption's
// text changes; nothing for a window without frame or not on screen.
void NonClientPaint(HWND window);
// Where a screen point falls in a window's frame (HTCAPTION, HTSYSMENU,
// HTCLIENT or HTNOWHERE), for DefWindowProc's WM_NCHITTEST.
LRESULT NonClientHitTest(HWND window, INT x, INT y);
// The system-menu box of a window's caption in screen coordinates, for the
// system menu (sysmenu.cpp), which opens below it and takes a second press
// on it as a double click; 0 when the window has no such box.
int NonClientSystemBox(HWND window, RECT* box);

// The system menu's Close item of a window (sysmenu.cpp) is not greyed:
// SC_CLOSE may close the window. DefWindowProc and DefDlgProc ask.
int SystemMenuCloseEnabled(HWND window);

// Hooks, registered messages and far pointers start empty.
void PlatformHooksReset();
