// The full-screen saver window: the corner rule at creation, the start of
// the drawing engine on the first erase-background, five drawing steps per
// timer message, the tear-down at destruction, and the rules by which input
// closes the saver.
//
// In a host's window (PlatformHosted: a screen-saver daemon or a locker
// handed it over) the host owns input and locking and decides when the
// saver ends: the corner rule and the closing by input do not apply, the
// saver grabs nothing, and a resized window restarts the image at its new
// size.
#include <cstdio>

#include "password/password.h"
#include "platform/kernel/random.h"
#include "platform/platform.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/shell.h"

WORD DrawTimer;
POINT MouseReference;
INT MouseReferenceSet;
INT ClosePending;

// The start-up sequence has run. DrawTimer alone cannot say so: when the
// timer cannot be started it stays 0, and the sequence must then neither run
// again over what it has already taken (the device context, the buffers, the
// palette) nor be skipped at the tear-down. So this flag guards the start-up
// and decides the tear-down, and DrawTimer only says whether there is a timer
// to stop.
static INT EngineStarted;
static INT InputGrabbed; // keyboard and pointer grabbed for a protected saver
static INT GrabRetrying; // the grab was refused: GrabTimerId asks again

enum { StepsPerTimer = 5, CornerSize = 30, MoveThreshold = 3 };
// The drawing timer is id 0; a refused grab is asked for again by this one.
enum : UINT { GrabTimerId = 1, GrabRetryMs = 100 };

// The cursor in the square of 30 x 30 pixels at the screen's bottom-right
// corner (the corner rule): the saver does not start.
static INT CursorInCorner() {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    POINT cursor;
    SetCapture(desktop);
    GetCursorPos(&cursor);
    ReleaseCapture();
    INT horzRes, vertRes;
    if (dc != 0) {
        horzRes = (INT)GetDeviceCaps(dc, HORZRES);
        vertRes = (INT)GetDeviceCaps(dc, VERTRES);
        ReleaseDC(desktop, dc);
    } else {
        horzRes = GetSystemMetrics(SM_CXSCREEN);
        vertRes = GetSystemMetrics(SM_CYSCREEN);
    }
    return cursor.x > (INT)(horzRes - (CornerSize + 1)) && cursor.y > (INT)(vertRes - (CornerSize + 1));
}

static void StartEngine(HWND window) {
    EngineStarted = 1;
    RandomSeed((WORD)GetTickCount());
    SaverDC = GetDC(window);
    SaverDCWindow = window;
    RECT client;
    GetClientRect(window, &client);
    SaverSettings.ScreenWidth = client.right;
    SaverSettings.ScreenHeight = client.bottom;
    ClearScreen();
    LoadSettings();
    // A protected saver keeps window-manager key combinations from switching
    // away while it runs. When another program holds a grab, the saver says
    // so once and asks again until it has it; it stays locked meanwhile, as
    // every close attempt asks for the password all the same.
    if (SaverSettings.PWProtected && !PlatformHosted() && !PlatformInWindow()) {
        InputGrabbed = 1;
        if (!PlatformGrabInput(1)) {
            fprintf(stderr, "moiray: another program holds the keyboard or pointer grab; asking again every %u ms\n",
                    (unsigned)GrabRetryMs);
            GrabRetrying = SetTimer(window, GrabTimerId, GrabRetryMs, 0) != 0;
        }
    }
    ImageSetup();
    DrawTimer = (WORD)SetTimer(window, 0, 1, 0);
}

static void StopEngine(HWND window) {
    if (EngineStarted) {
        if (DrawTimer != 0) KillTimer(window, DrawTimer);
        RenderShutdown();
        DrawTimer = 0;
        EngineStarted = 0;
    }
    if (GrabRetrying) {
        KillTimer(window, GrabTimerId);
        GrabRetrying = 0;
    }
    if (InputGrabbed) {
        PlatformGrabInput(0);
        InputGrabbed = 0;
    }
}

LRESULT SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (!PlatformHosted() && !PlatformInWindow() && CursorInCorner()) return -1;
        return DefaultSaverProc(window, message, wParam, lParam);
    case WM_SIZE:
        // the host's window or the screen took a new size: the image being
        // drawn is cleared and a new one starts at the new size; movement
        // is measured afresh from the pointer's next position, since the
        // windowing system may have moved it with the monitors
        if (EngineStarted &&
            ((INT)LOWORD(lParam) != SaverSettings.ScreenWidth || (INT)HIWORD(lParam) != SaverSettings.ScreenHeight)) {
            StopEngine(window);
            StartEngine(window);
            MouseReferenceSet = 0;
        }
        return DefaultSaverProc(window, message, wParam, lParam);
    case WM_ERASEBKGND:
        if (!EngineStarted) StartEngine(window);
        return 0;
    case WM_TIMER:
        if (wParam == GrabTimerId) {
            if (GrabRetrying && PlatformGrabInput(1)) {
                KillTimer(window, GrabTimerId);
                GrabRetrying = 0;
            }
            return 0;
        }
        if (EngineStarted)
            for (int step = 0; step < StepsPerTimer; step++) RenderStep();
        return 0;
    case WM_DESTROY: StopEngine(window); return DefaultSaverProc(window, message, wParam, lParam);
    case WM_NCDESTROY:
        if (window == SaverWindow) SaverWindow = 0;
        return DefaultSaverProc(window, message, wParam, lParam);
    }
    return DefaultSaverProc(window, message, wParam, lParam);
}

static LRESULT CloseAttempt(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ClosePending) return 0; // a check is running or the close is posted: swallowed
    ClosePending = 1;
    if (AskPassword(SaverWindow)) {
        PostMessage(window, WM_CLOSE, 0, 0);
    } else {
        ClosePending = 0;
        SetFocus(window);
        // the pointer shown over the prompt is hidden over the saver again
        SetCursor(0);
        if (message == WM_MOUSEMOVE) MouseReferenceSet = 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Movement is measured from the position of the first mouse message, not
// from the previous one, so slow movement adds up.
static LRESULT MovementTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT cursor;
    GetCursorPos(&cursor);
    if (!MouseReferenceSet) {
        MouseReference = cursor;
        MouseReferenceSet = 1;
        return DefWindowProc(window, message, wParam, lParam);
    }
    INT dx = (INT)(cursor.x - MouseReference.x);
    INT dy = (INT)(cursor.y - MouseReference.y);
    if (dx < 0) dx = (INT)-dx;
    if (dy < 0) dy = (INT)-dy;
    INT distance = (INT)(dx + dy);
    if (distance > MoveThreshold) return CloseAttempt(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// A button press moves the cursor one pixel up, and one pixel right (or
// left, when the first move was refused on both axes).
static void CursorNudge() {
    POINT cursor, moved;
    GetCursorPos(&cursor);
    SetCursorPos((INT)(cursor.x + 1), (INT)(cursor.y + 1));
    GetCursorPos(&moved);
    INT x = (INT)(cursor.x + 1);
    if (moved.x != (INT)(cursor.x + 1) && moved.y != (INT)(cursor.y + 1)) x = (INT)(cursor.x - 1);
    SetCursorPos(x, (INT)(cursor.y - 1));
}

// Input that a host's window receives all the same (a host that passes it
// on) never closes the saver: the host decides. In a desktop window of the
// saver's own (--window) a key closes it, and the window's close; the
// pointer is the desktop's, to move over it, click it and reach the close.
static int HostDecides(UINT message) {
    if (PlatformInWindow()) {
        switch (message) {
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
        case WM_NCACTIVATE:
        case WM_SETCURSOR:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN: return 1;
        }
        return 0;
    }
    if (!PlatformHosted()) return 0;
    switch (message) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: return 1;
    }
    return 0;
}

LRESULT DefaultSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HostDecides(message)) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        if (wParam == 0) return MovementTest(window, message, wParam, lParam);
        break;
    case WM_SETCURSOR: SetCursor(0); break;
    case WM_NCACTIVATE:
        if (wParam == 0 && !ClosePending) return 0; // the window refuses to become inactive
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return CloseAttempt(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE && PlatformInWindow()) {
            PostMessage(window, WM_CLOSE, 0, 0); // the desktop window's close
            return 0;
        }
        if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE) return 0;
        break;
    case WM_MOUSEMOVE: return MovementTest(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: CursorNudge(); return CloseAttempt(window, message, wParam, lParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}
