// The Win16-style calls the saver makes, with the 16-bit types and the
// message packing it expects. Written for this project from what the saver
// needs; every call here is implemented in src/platform.
//
// Widths: window handles, message numbers, wParam and Win16 "int" are 16-bit;
// lParam and window-procedure results are 32-bit. WM_COMMAND carries the id
// in wParam and the control handle (low word) and notification (high word) in
// lParam; WM_HSCROLL carries the code in wParam and the thumb position (low
// word) and the bar's handle (high word) in lParam.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t BOOL;  // Win16 BOOL is a 16-bit int
typedef int16_t INT;   // Win16 int
typedef uint16_t UINT; // Win16 unsigned int
typedef int32_t LONG;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef DWORD COLORREF;
typedef uint16_t ATOM;
typedef const char* LPCSTR;
typedef char* LPSTR;

typedef uint16_t HANDLE;
typedef uint16_t HWND;
typedef uint16_t HDC;
typedef uint16_t HINSTANCE;
typedef uint16_t HGDIOBJ;
typedef uint16_t HPALETTE;
typedef uint16_t HBRUSH;
typedef uint16_t HFONT;
typedef uint16_t HLOCAL;
typedef uint16_t HICON;
typedef uint16_t HCURSOR;
typedef uint16_t HMENU;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define LOWORD(l) ((WORD)(((DWORD)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKEINTRESOURCE(id) ((LPCSTR)(uintptr_t)(WORD)(id))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000UL | (WORD)(i)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

struct POINT {
    INT x;
    INT y;
};

struct RECT {
    INT left;
    INT top;
    INT right;
    INT bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (*HOOKPROC)(INT code, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef void (*FARPROC)();

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    INT cbClsExtra;
    INT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    INT cy;
    INT cx;
    INT y;
    INT x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1]; // palNumEntries entries follow in the block
};

// The bitmap header as laid out in memory (40 bytes, little-endian).
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap header is 40 bytes");

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // colour table follows: with DIB_PAL_COLORS, biClrUsed 16-bit indices
};

// ---- messages ----------------------------------------------------------
enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETREDRAW = 0x000B,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021,
    WM_NEXTDLGCTL = 0x0028,
    WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031,
    WM_NCCREATE = 0x0081,
    WM_NCDESTROY = 0x0082,
    WM_NCHITTEST = 0x0084,
    WM_NCPAINT = 0x0085,
    WM_NCACTIVATE = 0x0086,
    WM_GETDLGCODE = 0x0087,
    // the mouse over a window's frame or caption: wParam the HT* code, lParam
    // the screen point (each is its client message less 0x160)
    WM_NCMOUSEMOVE = 0x00A0,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCLBUTTONUP = 0x00A2,
    WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_NCRBUTTONDOWN = 0x00A4,
    WM_NCRBUTTONUP = 0x00A5,
    WM_NCRBUTTONDBLCLK = 0x00A6,
    WM_NCMBUTTONDOWN = 0x00A7,
    WM_NCMBUTTONUP = 0x00A8,
    WM_NCMBUTTONDBLCLK = 0x00A9,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_USER = 0x0400,
};

// WM_NCHITTEST results: where a screen point falls in a window
// (HTERROR: over a window that is disabled, which swallows the input)
enum : LRESULT { HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3 };

// WM_ACTIVATE wParam
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// WM_SYSCOMMAND wParam
enum : WPARAM {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_NEXTWINDOW = 0xF040,
    SC_PREVWINDOW = 0xF050,
    SC_CLOSE = 0xF060,
    SC_MOUSEMENU = 0xF090, // a press on the system-menu box opens the system menu
    SC_KEYMENU = 0xF100,   // lParam ' ' (Alt+Space): the system menu opens from the keyboard
    SC_RESTORE = 0xF120,
    SC_TASKLIST = 0xF130,
    SC_SCREENSAVE = 0xF140,
    SC_HOTKEY = 0xF150,
};

// mouse key state in wParam of mouse messages
enum : WPARAM { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

// ---- virtual keys ------------------------------------------------------
enum : WORD {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    // '0'..'9' are 0x30..0x39, 'A'..'Z' are 0x41..0x5A
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
};

// ---- window and class styles --------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000UL;
inline constexpr DWORD WS_POPUP = 0x80000000UL;
inline constexpr DWORD WS_CHILD = 0x40000000UL;
inline constexpr DWORD WS_MINIMIZE = 0x20000000UL;
inline constexpr DWORD WS_VISIBLE = 0x10000000UL;
inline constexpr DWORD WS_DISABLED = 0x08000000UL;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000UL;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000UL;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000UL;
inline constexpr DWORD WS_CAPTION = 0x00C00000UL;
inline constexpr DWORD WS_BORDER = 0x00800000UL;
inline constexpr DWORD WS_DLGFRAME = 0x00400000UL;
inline constexpr DWORD WS_VSCROLL = 0x00200000UL;
inline constexpr DWORD WS_HSCROLL = 0x00100000UL;
inline constexpr DWORD WS_SYSMENU = 0x00080000UL;
inline constexpr DWORD WS_THICKFRAME = 0x00040000UL;
inline constexpr DWORD WS_GROUP = 0x00020000UL;
inline constexpr DWORD WS_TABSTOP = 0x00010000UL;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x0001UL;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x0004UL;
inline constexpr DWORD WS_EX_TOPMOST = 0x0008UL;
enum : UINT {
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
    CS_DBLCLKS = 0x0008,
    CS_OWNDC = 0x0020,
    CS_SAVEBITS = 0x0800,
};

// GetWindowWord / GetWindowLong offsets
enum : INT {
    GWL_WNDPROC = -4,
    GWW_HINSTANCE = -6,
    GWW_HWNDPARENT = -8,
    GWW_ID = -12,
    GWL_STYLE = -16,
    GWL_EXSTYLE = -20
};

// ShowWindow commands
enum : INT {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5
};

// SetWindowPos
enum : HWND { HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = 0xFFFF, HWND_NOTOPMOST = 0xFFFE };
enum : UINT {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};

// system metrics
enum : INT {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CXICON = 11,
    SM_CYICON = 12,
    SM_CXCURSOR = 13,
    SM_CYCURSOR = 14,
    SM_PENWINDOWS = 41
};

// SystemParametersInfo: the area of the primary monitor (a RECT), where
// what is centred "on the screen" goes when the screen spans several.
enum : UINT { SPI_GETWORKAREA = 48 };

// PeekMessage
enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002 };

// hooks
enum : INT { WH_MSGFILTER = -1, HC_ACTION = 0 };
enum : INT { MSGF_DIALOGBOX = 0, MSGF_MESSAGEBOX = 1, MSGF_MENU = 2, MSGF_SCROLLBAR = 5 };

// local memory
enum : UINT { LMEM_FIXED = 0x0000, LMEM_MOVEABLE = 0x0002, LMEM_ZEROINIT = 0x0040 };
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// processor flags
enum : DWORD {
    WF_PMODE = 0x0001,
    WF_CPU286 = 0x0002,
    WF_CPU386 = 0x0004,
    WF_CPU486 = 0x0008,
    WF_STANDARD = 0x0010,
    WF_ENHANCED = 0x0020,
    WF_80x87 = 0x0400
};

// ---- GDI ------------------------------------------------------------------
// GetDeviceCaps indices
enum : INT {
    DRIVERVERSION = 0,
    TECHNOLOGY = 2,
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMCOLORS = 24,
    RASTERCAPS = 38,
    LOGPIXELSX = 88, // dots per inch of the screen, across and down (the same here)
    LOGPIXELSY = 90,
    SIZEPALETTE = 104,
    NUMRESERVED = 106,
    COLORRES = 108,
};
enum : INT { RC_BITBLT = 0x0001, RC_PALETTE = 0x0100, RC_DI_BITMAP = 0x0080, RC_STRETCHDIB = 0x2000 };

// raster operations
enum : DWORD {
    SRCCOPY = 0x00CC0020UL,
    PATCOPY = 0x00F00021UL,
    BLACKNESS = 0x00000042UL,
    WHITENESS = 0x00FF0062UL,
};

// stock objects
enum : INT {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
    DEFAULT_PALETTE = 15,
};

enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : BYTE { PC_RESERVED = 0x01, PC_EXPLICIT = 0x02, PC_NOCOLLAPSE = 0x04 };
enum : DWORD { BI_RGB = 0 };

// ---- fonts and text ---------------------------------------------------------
enum : INT { LF_FACESIZE = 32 };

// A font as asked for. Heights are in pixels (logical units): negative, the
// character height (the em square); positive, the whole cell height; 0, a
// default (10 points). A template's point size p becomes
// -MulDiv(p, GetDeviceCaps(dc, LOGPIXELSY), 72). Width, escapement,
// orientation, character set and the precisions are kept but not used:
// glyphs keep their design's proportions and are never rotated.
struct LOGFONT {
    INT lfHeight;
    INT lfWidth;
    INT lfEscapement;
    INT lfOrientation;
    INT lfWeight; // FW_*; FW_SEMIBOLD and above ask for a bold face
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily; // with an empty face name, FF_ROMAN and FF_MODERN choose serif and monospace
    char lfFaceName[LF_FACESIZE];
};

// A font's metrics in pixels, for the font selected into a device context.
// tmHeight = tmAscent + tmDescent is the cell (one line of text);
// tmInternalLeading is the part of it above the character height (accents);
// tmExternalLeading the gap the face advises between lines.
struct TEXTMETRIC {
    INT tmHeight;
    INT tmAscent;
    INT tmDescent;
    INT tmInternalLeading;
    INT tmExternalLeading;
    INT tmAveCharWidth;
    INT tmMaxCharWidth;
    INT tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily; // TMPF_*
    BYTE tmCharSet;
    INT tmOverhang;
    INT tmDigitizedAspectX; // the screen's dots per inch
    INT tmDigitizedAspectY;
};

enum : INT {
    FW_DONTCARE = 0,
    FW_THIN = 100,
    FW_LIGHT = 300,
    FW_NORMAL = 400,
    FW_MEDIUM = 500,
    FW_SEMIBOLD = 600,
    FW_BOLD = 700,
    FW_HEAVY = 900,
};
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1 };
enum : BYTE { OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0, DEFAULT_QUALITY = 0, PROOF_QUALITY = 2 };
enum : BYTE {
    DEFAULT_PITCH = 0x00,
    FIXED_PITCH = 0x01,
    VARIABLE_PITCH = 0x02,
    FF_DONTCARE = 0x00,
    FF_ROMAN = 0x10,
    FF_SWISS = 0x20,
    FF_MODERN = 0x30,
};
// tmPitchAndFamily bits (TMPF_FIXED_PITCH is set for a proportional font)
enum : BYTE { TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04 };

// background modes
enum : INT { TRANSPARENT = 1, OPAQUE = 2 };

// DrawText formats. DT_VCENTER and DT_BOTTOM act on a DT_SINGLELINE text only.
enum : UINT {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_NOCLIP = 0x0100,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
};

// ---- USER: windows, messages, timers, input -----------------------------
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width, INT height,
                    HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width, INT height, HWND parent,
                  HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
HWND GetDesktopWindow();
BOOL IsChild(HWND parent, HWND window);
HWND GetWindow(HWND window, UINT relation); // GW_* below
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };

void SetWindowText(HWND window, LPCSTR text);
INT GetWindowText(HWND window, LPSTR buffer, INT capacity);
INT GetWindowTextLength(HWND window);
WORD GetWindowWord(HWND window, INT offset);
WORD SetWindowWord(HWND window, INT offset, WORD value);
LONG GetWindowLong(HWND window, INT offset);
LONG SetWindowLong(HWND window, INT offset, LONG value);

void GetClientRect(HWND window, RECT* rect);
void GetWindowRect(HWND window, RECT* rect);
void ClientToScreen(HWND window, POINT* point);
void ScreenToClient(HWND window, POINT* point);
void MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, INT x, INT y, INT cx, INT cy, UINT flags);
BOOL ShowWindow(HWND window, INT command);
BOOL IsWindowVisible(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
void PostQuitMessage(INT exitCode);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT RegisterWindowMessage(LPCSTR name);

UINT SetTimer(HWND window, UINT id, UINT periodMs, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);
DWORD GetTickCount();
DWORD GetCurrentTime();

void GetCursorPos(POINT* point);
void SetCursorPos(INT x, INT y);
// The pointer's shape: the arrow, or none (0), which hides the pointer.
// A window's class cursor is set at every WM_SETCURSOR over it unless its
// procedure sets one itself; the dialogs' class has the arrow.
HCURSOR SetCursor(HCURSOR cursor);
#define IDC_ARROW MAKEINTRESOURCE(32512)
// instance 0 with IDC_ARROW: the system's arrow; 0 for anything else.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
INT ShowCursor(BOOL show);
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND window);
INT GetKeyState(INT virtualKey);
// The longest time in milliseconds between the two presses of a double click.
UINT GetDoubleClickTime();

INT GetSystemMetrics(INT index);
BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT flags);
void MessageBeep(UINT type);

HOOKPROC SetWindowsHook(INT hookId, HOOKPROC proc);
BOOL UnhookWindowsHook(INT hookId, HOOKPROC proc);
LRESULT DefHookProc(INT code, WPARAM wParam, LPARAM lParam, HOOKPROC* nextHook);
BOOL CallMsgFilter(MSG* msg, INT code);

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);

// Dialogs. Templates are registered by the program's resources; a template
// that is not there makes DialogBox return -1.
INT DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
void EndDialog(HWND dialog, INT result);

// A far pointer carried in a 32-bit lParam (hook message records, creation
// records). The value stays valid until it is released.
LPARAM FarPointerMake(void* pointer);
void* FarPointerGet(LPARAM value);
void FarPointerRelease(LPARAM value);

// ---- KERNEL -----------------------------------------------------------------
INT LoadString(HINSTANCE instance, UINT id, LPSTR buffer, INT capacity);
HLOCAL LocalAlloc(UINT flags, UINT bytes);
void* LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
HLOCAL LocalFree(HLOCAL block); // 0 on success
DWORD GetWinFlags();
void OutputDebugString(LPCSTR text);
INT lstrcmpi(LPCSTR a, LPCSTR b);
INT lstrcmp(LPCSTR a, LPCSTR b);
INT lstrlen(LPCSTR text);
LPSTR lstrcpy(LPSTR to, LPCSTR from);
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, INT capacity, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// ---- GDI ------------------------------------------------------------------
HDC GetDC(HWND window);
// A device context over the whole window, its frame and caption included,
// with its origin at the window's top left (released with ReleaseDC).
HDC GetWindowDC(HWND window);
INT ReleaseDC(HWND window, HDC dc);
INT GetDeviceCaps(HDC dc, INT index);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
void AnimatePalette(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE palette, UINT first, UINT count, PALETTEENTRY* entries);
BOOL UnrealizeObject(HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(INT index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF colour);
INT FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC dc, INT x, INT y, INT width, INT height, DWORD rop);
INT SetDIBitsToDevice(HDC dc, INT xDest, INT yDest, INT width, INT height, INT xSrc, INT ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colourUse);
INT StretchDIBits(HDC dc, INT xDest, INT yDest, INT destWidth, INT destHeight, INT xSrc, INT ySrc, INT srcWidth,
                  INT srcHeight, const void* bits, const BITMAPINFO* info, UINT colourUse, DWORD rop);

// Fonts. The face is found through fontconfig: "MS Sans Serif", "Helv" and
// an unnamed sans-serif take the first installed of Liberation Sans and
// Arimo (Helvetica's metrics), by their own names and never through an
// alias; any other name is asked for as given; each falls back to the
// system's sans-serif face.
// 0 when no face can be loaded at all. A device context starts with the
// stock SYSTEM_FONT (the sans face, bold, 10 points).
HFONT CreateFont(INT height, INT width, INT escapement, INT orientation, INT weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                 LPCSTR faceName);
HFONT CreateFontIndirect(const LOGFONT* font);
// The family name of the face the dc's font draws with, into face (at most
// capacity bytes with the terminating zero); the number of bytes copied
// without the zero, 0 when the font cannot be loaded.
INT GetTextFace(HDC dc, INT capacity, LPSTR face);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

// Text colours and background. Each Set returns the previous value (0 for
// a dc that does not exist). Colours are resolved as brushes' are (palette
// indices and RGB in every display mode). A dc starts with black text on
// white, OPAQUE: TextOut and DrawText fill each line's cell with the
// background colour first; TRANSPARENT leaves what is under the text.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
INT SetBkMode(HDC dc, INT mode); // 0 for a mode other than TRANSPARENT and OPAQUE
INT GetBkMode(HDC dc);

// count bytes of text (ANSI characters; control characters take no room).
// The width in pixels (low word) and the cell height (high word) of the
// text in the dc's font; 0 when the font cannot be loaded.
DWORD GetTextExtent(HDC dc, LPCSTR text, INT count);
// The text with the top left of its cell at (x, y), clipped as every
// drawing call is. FALSE when nothing could be drawn (no dc, no font).
BOOL TextOut(HDC dc, INT x, INT y, LPCSTR text, INT count);
// The text laid out in rect by format (DT_*); count -1: up to the zero.
// Lines break at "\n" unless DT_SINGLELINE, and with DT_WORDBREAK also at
// blanks where a line would pass the rectangle's width (a word wider than
// the rectangle stays whole). Unless DT_NOPREFIX, "&" underlines the next
// character and "&&" is "&". Clipped to rect unless DT_NOCLIP. DT_CALCRECT
// draws nothing and sets rect's right and bottom to what the text needs.
// Returns the height of the text in pixels, 0 when nothing could be laid out.
INT DrawText(HDC dc, LPCSTR text, INT count, RECT* rect, UINT format);
// number * numerator / denominator, rounded to the nearest (halves away
// from zero), worked in 32 bits; -32768 when the denominator is 0 or the
// result does not fit in 16 bits.
INT MulDiv(INT number, INT numerator, INT denominator);

// ---- dialogs and their controls ------------------------------------------------
// The dialog manager of platform/dialogs: templates (dialogs/dialog_template.h),
// the modal loop, keyboard navigation, the standard control classes
// "STATIC", "BUTTON", "EDIT", "SCROLLBAR", "COMBOBOX" and "LISTBOX", message
// boxes and the help engine.

// command ids of the standard buttons, and dialog results
enum : WORD { IDOK = 1, IDCANCEL = 2 };
// dialog styles
inline constexpr DWORD DS_MODALFRAME = 0x0080UL;
inline constexpr DWORD DS_SETFONT = 0x0040UL;
// dialog messages
enum : UINT { DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1 };
enum : WORD { DC_HASDEFID = 0x534B }; // high word of DM_GETDEFID's result
// WM_GETDLGCODE results
enum : LRESULT {
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_WANTMESSAGE = 0x0004,
    DLGC_HASSETSEL = 0x0008,
    DLGC_DEFPUSHBUTTON = 0x0010,
    DLGC_UNDEFPUSHBUTTON = 0x0020,
    DLGC_RADIOBUTTON = 0x0040,
    DLGC_WANTCHARS = 0x0080,
    DLGC_STATIC = 0x0100,
    DLGC_BUTTON = 0x2000,
};

// button styles, messages and notifications
inline constexpr DWORD BS_PUSHBUTTON = 0x00;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
inline constexpr DWORD BS_CHECKBOX = 0x02;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x03;
inline constexpr DWORD BS_RADIOBUTTON = 0x04;
inline constexpr DWORD BS_3STATE = 0x05;
inline constexpr DWORD BS_AUTO3STATE = 0x06;
inline constexpr DWORD BS_GROUPBOX = 0x07;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
inline constexpr DWORD BS_TYPEMASK = 0x0F;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
enum : UINT {
    BM_GETCHECK = WM_USER + 0,
    BM_SETCHECK = WM_USER + 1,
    BM_GETSTATE = WM_USER + 2,
    BM_SETSTATE = WM_USER + 3,
    BM_SETSTYLE = WM_USER + 4,
};
enum : WORD { BN_CLICKED = 0 };
enum : UINT { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

// static styles and messages
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_ICON = 0x03;
inline constexpr DWORD SS_TYPEMASK = 0x0F;
inline constexpr DWORD SS_NOPREFIX = 0x80;
enum : UINT { STM_SETICON = WM_USER + 0, STM_GETICON = WM_USER + 1 };

// edit styles, messages and notifications
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
enum : UINT {
    EM_GETSEL = WM_USER + 0,
    EM_SETSEL = WM_USER + 1,
    EM_LIMITTEXT = WM_USER + 21,
    EM_SETPASSWORDCHAR = WM_USER + 28,
    EM_SETREADONLY = WM_USER + 31,
};
enum : WORD {
    EN_SETFOCUS = 0x0100,
    EN_KILLFOCUS = 0x0200,
    EN_CHANGE = 0x0300,
    EN_UPDATE = 0x0400,
    EN_MAXTEXT = 0x0501
};

// scroll bars: styles, the bar of SetScrollPos and friends, and WM_HSCROLL codes
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
enum : INT { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2 };
enum : WPARAM {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};
INT SetScrollPos(HWND window, INT bar, INT position, BOOL redraw); // the previous position
INT GetScrollPos(HWND window, INT bar);
void SetScrollRange(HWND window, INT bar, INT minimum, INT maximum, BOOL redraw);
void GetScrollRange(HWND window, INT bar, INT* minimum, INT* maximum);

// combo box and list box: styles, messages, notifications
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
enum : UINT {
    CB_GETEDITSEL = WM_USER + 0,
    CB_LIMITTEXT = WM_USER + 1,
    CB_SETEDITSEL = WM_USER + 2,
    CB_ADDSTRING = WM_USER + 3,
    CB_DELETESTRING = WM_USER + 4,
    CB_GETCOUNT = WM_USER + 6,
    CB_GETCURSEL = WM_USER + 7,
    CB_GETLBTEXT = WM_USER + 8,
    CB_GETLBTEXTLEN = WM_USER + 9,
    CB_INSERTSTRING = WM_USER + 10,
    CB_RESETCONTENT = WM_USER + 11,
    CB_FINDSTRING = WM_USER + 12,
    CB_SELECTSTRING = WM_USER + 13,
    CB_SETCURSEL = WM_USER + 14,
    CB_SHOWDROPDOWN = WM_USER + 15,
    CB_GETDROPPEDSTATE = WM_USER + 23,
};
enum : LRESULT { CB_OKAY = 0, CB_ERR = -1, CB_ERRSPACE = -2 };
enum : WORD {
    CBN_ERRSPACE = 0xFFFF,
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_SETFOCUS = 3,
    CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5,
    CBN_EDITUPDATE = 6,
    CBN_DROPDOWN = 7,
};
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
enum : UINT {
    LB_ADDSTRING = WM_USER + 1,
    LB_INSERTSTRING = WM_USER + 2,
    LB_DELETESTRING = WM_USER + 3,
    LB_RESETCONTENT = WM_USER + 5,
    LB_SETCURSEL = WM_USER + 7,
    LB_GETCURSEL = WM_USER + 9,
    LB_GETTEXT = WM_USER + 10,
    LB_GETTEXTLEN = WM_USER + 11,
    LB_GETCOUNT = WM_USER + 12,
    LB_GETTOPINDEX = WM_USER + 15,
    LB_FINDSTRING = WM_USER + 16,
    LB_SETTOPINDEX = WM_USER + 24,
};
enum : LRESULT { LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2 };
enum : WORD { LBN_SELCHANGE = 1, LBN_DBLCLK = 2 };

// the dialog's controls, by id
HWND GetDlgItem(HWND dialog, INT id);
INT GetDlgCtrlID(HWND control);
void SetDlgItemText(HWND dialog, INT id, LPCSTR text);
INT GetDlgItemText(HWND dialog, INT id, LPSTR buffer, INT capacity);
void SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned);
// translated: 1 when the text was a number (may be 0)
UINT GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned);
void CheckDlgButton(HWND dialog, INT id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, INT id);
void CheckRadioButton(HWND dialog, INT first, INT last, INT check);
LRESULT SendDlgItemMessage(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam);
// The default dialog procedure's handling (what a dialog procedure's 0 lets run).
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog keyboard handling of msg for dialog: 1 when it was consumed.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// The next or previous control of the tab order or of the group.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// The dialog's base units: average character width (low word) and height
// (high word) in pixels of the system's dialog font.
LONG GetDialogBaseUnits();
void MapDialogRect(HWND dialog, RECT* rect);

// the system menu
enum : UINT {
    MF_BYCOMMAND = 0x0000,
    MF_BYPOSITION = 0x0400,
    MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
};
HMENU GetSystemMenu(HWND window, BOOL revert);
// The previous state of the item (MF_GRAYED and so on), or -1 when there is none.
INT EnableMenuItem(HMENU menu, UINT item, UINT flags);

// message boxes and icons
enum : UINT {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ICONHAND = 0x0010,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONASTERISK = 0x0040,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};
// Shows text (wrapped) under caption with an OK button; the button's id
// (IDOK), or 0 when the box could not be shown.
INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
// instance 0 with IDI_*: one of the system's icons, drawn by the platform.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
BOOL DrawIcon(HDC dc, INT x, INT y, HICON icon);

// the help engine
enum : UINT { HELP_CONTEXT = 0x0001, HELP_QUIT = 0x0002, HELP_INDEX = 0x0003 };
// Shows context `data` of help file `file` in the desktop's viewer; nonzero
// when it could be shown (HELP_QUIT: nonzero, nothing more).
BOOL WinHelp(HWND window, LPCSTR file, UINT command, DWORD data);
