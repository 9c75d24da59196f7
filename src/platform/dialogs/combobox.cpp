// The "COMBOBOX" class, drop-down form (CBS_DROPDOWN): an edit field (an
// "EDIT" child, id 1001) with a button carrying a down arrow at its right,
// and a list (a "LISTBOX" popup owned by the combo box's top-level window)
// that opens below the field, over everything, as wide as the combo box and
// at most as high as the creation's height leaves below the field.
//
// The height a combo box is created with (or later sized to) holds the
// field and the opened list; the window itself keeps only the field's
// height. The lines live in the list; the combo box keeps the line picked
// (CB_GETCURSEL), which the list shows selected while it is closed. While it
// is open the list's selection is the highlighted line: the pointer moves
// it, the arrow keys move it and pick it at once, a click picks it; Enter
// keeps the highlighted line, Escape goes back to the line picked when the
// list opened.
//
// The field is subclassed: its keys (Up, Down, F4, Alt+Down, and Enter,
// Escape and Tab while the list is open) and its focus changes come here
// first, everything else goes on to the edit's own procedure. The dialog
// hears CBN_SELCHANGE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_DROPDOWN,
// CBN_SETFOCUS and CBN_KILLFOCUS. Without the EDIT class the combo box keeps
// and shows the field's text itself, and takes the focus and the keys.
//
// Each combo box's state is a record of this file, made at WM_NCCREATE,
// found from the window handle and freed at WM_NCDESTROY.
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/platform.h"
#include "platform/user/user_internal.h"

enum : WORD { ComboFieldId = 1001 };

// How an open list closes: keeping the highlighted line, going back to the
// line picked when it opened, or only closing (the line picked stays).
enum CloseHow { CloseAccept, CloseCancel, CloseDismiss };

struct ComboRecord {
    HWND window;
    HWND edit;         // the field; 0 without the EDIT class
    WNDPROC editProc;  // the field's own procedure
    HWND list;         // the dropped list; 0 when it could not be made
    HFONT font;        // WM_SETFONT; 0: the dialog's
    INT fullHeight;    // the field and the opened list, as the creation or a resize gave it
    INT selection;     // the line picked, -1: none
    int dropped;       // the list is open
    INT dropSelection; // the line picked when the list opened
    std::string dropText;
    std::string text; // the field's text without the EDIT class
    int pressed;      // the arrow button is held down
    int focused;      // the focus is in the combo box (its field)
    int setting;      // the combo box itself is setting the field's text
};

static WindowRecords<ComboRecord> g_combos;

static ComboRecord* Find(HWND window) { return g_combos.Find(window); }

// Made at WM_NCCREATE.
static ComboRecord* Make(HWND window) {
    ComboRecord* c = g_combos.Make(window);
    c->window = window;
    c->selection = -1;
    c->dropSelection = -1;
    return c;
}

static void Free(HWND window) { g_combos.Free(window); }

// ---- geometry -----------------------------------------------------------------------------

// The field's height: a line of the combo box's font with room for the
// border and a margin above and below.
static INT FieldHeight(HWND window) {
    INT h = 0;
    HDC dc = GetDC(window);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, LookFont(window));
        TEXTMETRIC tm;
        if (GetTextMetrics(dc, &tm)) h = tm.tmHeight;
        if (old) SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    if (h <= 0) h = MulDiv(13, PlatformDpi(), 96);
    return (INT)(h + 6 * LookLine());
}

struct ComboLayout {
    RECT field;  // the field's black frame
    RECT inside; // the edit child, inside the frame and a margin
    RECT button; // the arrow button
};

static ComboLayout Layout(HWND window) {
    ComboLayout l = {};
    RECT c;
    GetClientRect(window, &c);
    INT line = LookLine(), bw = ListBoxBarWidth();
    if (bw > c.right) bw = c.right;
    l.button = {(INT)(c.right - bw), 0, c.right, c.bottom};
    l.field = {0, 0, (INT)(l.button.left - 2 * line), c.bottom};
    if (l.field.right < 0) l.field.right = 0;
    l.inside = {(INT)(l.field.left + 2 * line), (INT)(l.field.top + 2 * line), (INT)(l.field.right - 2 * line),
                (INT)(l.field.bottom - 2 * line)};
    if (l.inside.right < l.inside.left) l.inside.right = l.inside.left;
    if (l.inside.bottom < l.inside.top) l.inside.bottom = l.inside.top;
    return l;
}

// The window keeps the field's height; a height other than that is the
// full height (field and list) asked for.
static void FitHeight(ComboRecord* c) {
    RECT r;
    GetWindowRect(c->window, &r);
    INT h = FieldHeight(c->window);
    if (r.bottom - r.top == h) return;
    c->fullHeight = (INT)(r.bottom - r.top);
    SetWindowPos(c->window, 0, 0, 0, (INT)(r.right - r.left), h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

static void PlaceField(ComboRecord* c) {
    if (!c->edit) return;
    ComboLayout l = Layout(c->window);
    MoveWindow(c->edit, l.inside.left, l.inside.top, (INT)(l.inside.right - l.inside.left),
               (INT)(l.inside.bottom - l.inside.top), TRUE);
}

static void RedrawButton(ComboRecord* c) {
    ComboLayout l = Layout(c->window);
    InvalidateRect(c->window, &l.button, FALSE);
    UpdateWindow(c->window);
}

// ---- the field's text and the lines ---------------------------------------------------------

static std::string FieldText(const ComboRecord* c) {
    if (!c->edit) return c->text;
    INT n = GetWindowTextLength(c->edit);
    std::string s((size_t)(n > 0 ? n : 0) + 1, '\0');
    INT got = GetWindowText(c->edit, &s[0], (INT)s.size());
    s.resize((size_t)(got > 0 ? got : 0));
    return s;
}

// The combo box sets the field: the edit's EN_CHANGE is then not the user's.
static void SetFieldText(ComboRecord* c, const std::string& text) {
    if (!c->edit) {
        c->text = text;
        ComboLayout l = Layout(c->window);
        InvalidateRect(c->window, &l.field, FALSE);
        return;
    }
    HWND window = c->window;
    c->setting = 1;
    SetWindowText(c->edit, text.c_str());
    c = Find(window);
    if (c) c->setting = 0;
}

static void SelectAllOfField(const ComboRecord* c) {
    if (c->edit) SendMessage(c->edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

static INT LineCount(const ComboRecord* c) { return c->list ? (INT)SendMessage(c->list, LB_GETCOUNT, 0, 0) : (INT)0; }

static std::string LineText(const ComboRecord* c, INT index) {
    LRESULT n = c->list ? SendMessage(c->list, LB_GETTEXTLEN, (WPARAM)index, 0) : LB_ERR;
    if (n < 0) return std::string();
    std::string s((size_t)n + 1, '\0');
    LPARAM p = FarPointerMake(&s[0]);
    SendMessage(c->list, LB_GETTEXT, (WPARAM)index, p);
    FarPointerRelease(p);
    s.resize((size_t)n);
    return s;
}

static INT Highlighted(const ComboRecord* c) {
    LRESULT h = c->list ? SendMessage(c->list, LB_GETCURSEL, 0, 0) : LB_ERR;
    return h >= 0 ? (INT)h : (INT)-1;
}

static void Highlight(const ComboRecord* c, INT index) {
    if (c->list) SendMessage(c->list, LB_SETCURSEL, (WPARAM)index, 0);
}

// Pick line index (-1 or out of range: none): the list shows it, the field
// takes its text (none: the field is emptied), and with notify the dialog
// hears CBN_SELCHANGE.
static void Pick(ComboRecord* c, INT index, int notify) {
    HWND window = c->window;
    if (index < 0 || index >= LineCount(c)) index = -1;
    c->selection = index;
    Highlight(c, index);
    SetFieldText(c, index >= 0 ? LineText(c, index) : std::string());
    c = Find(window);
    if (!c) return;
    if (c->focused) SelectAllOfField(c);
    if (notify) ControlNotify(window, CBN_SELCHANGE);
}

// A line came in at `at`, or went (gone): the indices after it move.
static void LinesMoved(ComboRecord* c, INT at, int gone) {
    INT* indices[] = {&c->selection, &c->dropSelection};
    for (INT* i : indices) {
        if (*i < 0) continue;
        if (gone && *i == at)
            *i = -1;
        else if (*i >= at)
            *i = (INT)(*i + (gone ? -1 : 1));
    }
}

// ---- the list opening and closing -----------------------------------------------------------

// The dialog hears CBN_DROPDOWN first (it may fill the list then); the list
// opens below the field (above it when the screen ends first) with the
// line picked highlighted, and holds the capture while open.
static void ShowList(ComboRecord* c) {
    if (c->dropped || !c->list) return;
    HWND window = c->window;
    ControlNotify(window, CBN_DROPDOWN);
    c = Find(window);
    if (!c || c->dropped || !c->list || !IsWindowVisible(window)) return;
    RECT wr;
    GetWindowRect(window, &wr);
    INT most = (INT)(c->fullHeight - (wr.bottom - wr.top));
    INT h = ListBoxFitHeight(c->list, most > 0 ? most : 0);
    INT y = wr.bottom;
    if (y + h > GetSystemMetrics(SM_CYSCREEN) && wr.top - h >= 0) y = (INT)(wr.top - h);
    c->dropSelection = c->selection;
    c->dropText = FieldText(c);
    c->dropped = 1;
    HWND list = c->list;
    Highlight(c, c->selection);
    SetWindowPos(list, HWND_TOP, wr.left, y, (INT)(wr.right - wr.left), h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetCapture(list);
    UpdateWindow(list);
}

static void HideList(ComboRecord* c, CloseHow how) {
    if (!c->dropped) return;
    HWND window = c->window;
    c->dropped = 0;
    HWND capture = GetCapture();
    if (c->list && capture && (capture == c->list || IsChild(c->list, capture))) ReleaseCapture();
    if (c->list) ShowWindow(c->list, SW_HIDE);
    c = Find(window);
    if (!c) return;
    if (c->pressed) {
        c->pressed = 0;
        RedrawButton(c);
    }
    INT highlighted = Highlighted(c);
    if (how == CloseAccept && highlighted >= 0 && highlighted != c->selection) {
        Pick(c, highlighted, 1);
    } else if (how == CloseCancel && c->selection != c->dropSelection) {
        c->selection = c->dropSelection;
        Highlight(c, c->selection);
        SetFieldText(c, c->selection >= 0 ? LineText(c, c->selection) : c->dropText);
        c = Find(window);
        if (c && c->focused) SelectAllOfField(c);
        ControlNotify(window, CBN_SELCHANGE);
    } else {
        Highlight(c, c->selection);
    }
}

static void Toggle(ComboRecord* c) {
    if (c->dropped)
        HideList(c, CloseAccept);
    else
        ShowList(c);
}

void ComboListEvent(HWND combo, int event, INT index) {
    ComboRecord* c = Find(combo);
    if (!c) return;
    switch (event) {
    case ComboListPick:
        if (!c->dropped) return;
        Highlight(c, index);
        HideList(c, CloseAccept);
        return;
    case ComboListDismiss: HideList(c, CloseDismiss); return;
    case ComboListButtonUp:
        if (c->pressed) {
            c->pressed = 0;
            RedrawButton(c);
        }
        return;
    case ComboListGone:
        c->list = 0;
        c->dropped = 0;
        return;
    default: return;
    }
}

// ---- the focus and the keys --------------------------------------------------------------------

static void FocusIn(HWND window) {
    ComboRecord* c = Find(window);
    if (!c || c->focused) return;
    c->focused = 1;
    ControlNotify(window, CBN_SETFOCUS);
}

// The focus went to `to`: leaving the combo box closes the list.
static void FocusOut(HWND window, HWND to) {
    ComboRecord* c = Find(window);
    if (!c || to == window || (c->edit && to == c->edit) || !c->focused) return;
    c->focused = 0;
    HideList(c, CloseDismiss);
    ControlNotify(window, CBN_KILLFOCUS);
}

// Up and Down move to the line before or after the highlighted one (from
// none: the first) and pick it.
static void Step(ComboRecord* c, INT delta) {
    INT n = LineCount(c);
    if (n == 0) return;
    INT from = c->dropped ? Highlighted(c) : c->selection;
    INT to = from < 0 ? (INT)0 : (INT)(from + delta);
    if (to < 0) to = 0;
    if (to >= n) to = (INT)(n - 1);
    if (to != c->selection)
        Pick(c, to, 1);
    else
        Highlight(c, to);
}

static LRESULT DialogCode(const ComboRecord* c) {
    // while the list is open Enter and Escape (and Tab) close it
    return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (c && c->dropped ? DLGC_WANTALLKEYS : 0);
}

// A key that came to the field (or to the combo box without one): 1 when
// the combo box used it.
static int Key(HWND window, UINT message, WPARAM vk, LPARAM lParam) {
    ComboRecord* c = Find(window);
    if (!c) return 0;
    if (message == WM_SYSKEYDOWN) {
        int alt = (lParam & (1L << 29)) != 0;
        if (!alt || (vk != VK_DOWN && vk != VK_UP)) return 0;
        Toggle(c);
        return 1;
    }
    if (message != WM_KEYDOWN) return 0;
    switch (vk) {
    case VK_F4: Toggle(c); return 1;
    case VK_UP:
    case VK_DOWN: Step(c, vk == VK_DOWN ? 1 : -1); return 1;
    case VK_RETURN:
        if (!c->dropped) return 0;
        HideList(c, CloseAccept);
        return 1;
    case VK_ESCAPE:
        if (!c->dropped) return 0;
        HideList(c, CloseCancel);
        return 1;
    case VK_TAB:
        // the dialog moves on from an open list too
        if (!c->dropped) return 0;
        HideList(c, CloseAccept);
        if (GetParent(window)) SendMessage(GetParent(window), WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
        return 1;
    default: return 0;
    }
}

// The field's procedure in front of the edit's own.
static LRESULT FieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetParent(edit);
    ComboRecord* c = Find(window);
    WNDPROC own = c ? c->editProc : nullptr;
    if (!own) return DefWindowProc(edit, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE: return DialogCode(c);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Key(window, message, wParam, lParam)) return 0;
        break;
    case WM_CHAR:
        // a single-line field takes none of these
        if (wParam == '\r' || wParam == 27 || wParam == '\t') return 0;
        break;
    case WM_SETFOCUS: {
        LRESULT r = CallWindowProc(own, edit, message, wParam, lParam);
        FocusIn(window);
        return r;
    }
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProc(own, edit, message, wParam, lParam);
        FocusOut(window, (HWND)wParam);
        return r;
    }
    case WM_NCDESTROY: {
        LRESULT r = CallWindowProc(own, edit, message, wParam, lParam);
        c = Find(window);
        if (c) c->edit = 0;
        return r;
    }
    default: break;
    }
    return CallWindowProc(own, edit, message, wParam, lParam);
}

// ---- creation, the mouse and painting ---------------------------------------------------------

static void Create(HWND window, const CREATESTRUCT* cs) {
    ComboRecord* c = Find(window);
    if (!c || !cs) return;
    HINSTANCE instance = (HINSTANCE)GetWindowWord(window, GWW_HINSTANCE);
    DWORD style = (DWORD)cs->style;
    const char* title = cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "";
    c->fullHeight = cs->cy;
    c->text = title;
    HWND edit = CreateWindow("EDIT", title, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (style & WS_DISABLED), 0, 0, 0, 0,
                             window, (HMENU)ComboFieldId, instance, 0);
    DWORD listStyle = WS_POPUP | (style & WS_VSCROLL) | ((style & CBS_SORT) ? (DWORD)LBS_SORT : (DWORD)0);
    HWND list = CreateWindow("LISTBOX", "", listStyle, 0, 0, cs->cx, 0, window, 0, instance, 0);
    c = Find(window);
    if (!c) return;
    if (edit) {
        c->edit = edit;
        c->editProc = ProcFromToken(GetWindowLong(edit, GWL_WNDPROC));
        SetWindowLong(edit, GWL_WNDPROC, ProcToken(FieldProc));
    }
    if (list) {
        c->list = list;
        ListBoxDropFor(list, window);
    }
    FitHeight(c);
    if ((c = Find(window)) != nullptr) PlaceField(c);
}

// The left button went down: the focus comes to the field; on the arrow
// button the list opens.
static void Press(HWND window, LPARAM point) {
    if (!IsWindowEnabled(window)) return;
    ComboRecord* c = Find(window);
    if (!c) return;
    if (!c->focused) SetFocus(c->edit ? c->edit : window);
    c = Find(window);
    if (!c) return;
    ComboLayout l = Layout(window);
    INT x = (INT)(int16_t)LOWORD(point), y = (INT)(int16_t)HIWORD(point);
    if (x < l.button.left || x >= l.button.right || y < l.button.top || y >= l.button.bottom) return;
    if (c->dropped) {
        HideList(c, CloseDismiss);
        return;
    }
    c->pressed = 1;
    RedrawButton(c);
    if ((c = Find(window)) != nullptr) ShowList(c);
}

static void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    ComboRecord* c = Find(window);
    if (c) {
        ComboLayout l = Layout(window);
        INT line = LookLine();
        int enabled = IsWindowEnabled(window);
        RECT all;
        GetClientRect(window, &all);
        LookFill(dc, &all, LookWhite);
        LookFrame(dc, &l.field, LookBlack);
        if (!c->edit) {
            RECT t = l.inside;
            LookText(dc, window, c->text.c_str(), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled);
        }
        LookButton(dc, &l.button, c->pressed, 0);
        INT in = (INT)(2 * line), shift = c->pressed ? line : (INT)0;
        RECT glyph = {(INT)(l.button.left + in + shift), (INT)(l.button.top + in + shift),
                      (INT)(l.button.right - in + shift), (INT)(l.button.bottom - in + shift)};
        LookArrow(dc, &glyph, 1, enabled);
    }
    EndPaint(window, &ps);
}

// ---- the procedure --------------------------------------------------------------------------------

static LRESULT Lines(ComboRecord* c, UINT message, WPARAM wParam, LPARAM lParam) {
    INT index = (INT)(int16_t)wParam;
    HWND list = c->list;
    switch (message) {
    case CB_GETEDITSEL: return c->edit ? SendMessage(c->edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_LIMITTEXT:
        if (!c->edit) return CB_ERR;
        SendMessage(c->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_SETEDITSEL:
        if (!c->edit) return CB_ERR;
        SendMessage(c->edit, EM_SETSEL, 0, lParam);
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (wParam)
            ShowList(c);
        else
            HideList(c, CloseDismiss);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_GETCURSEL: return c->selection >= 0 ? (LRESULT)c->selection : CB_ERR;
    default: break;
    }
    if (!list) return CB_ERR;
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        LRESULT at = SendMessage(list, message == CB_ADDSTRING ? LB_ADDSTRING : LB_INSERTSTRING, wParam, lParam);
        if (at >= 0) LinesMoved(c, (INT)at, 0);
        return at;
    }
    case CB_DELETESTRING: {
        LRESULT left = SendMessage(list, LB_DELETESTRING, wParam, 0);
        if (left >= 0) LinesMoved(c, index, 1);
        return left;
    }
    case CB_RESETCONTENT:
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        c->selection = c->dropSelection = -1;
        SetFieldText(c, std::string());
        return CB_OKAY;
    case CB_GETCOUNT: return SendMessage(list, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT: return SendMessage(list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(list, LB_GETTEXTLEN, wParam, 0);
    case CB_SETCURSEL:
        // -1 or a line that is not there: none, and an empty field
        if (index < 0 || index >= LineCount(c)) {
            Pick(c, -1, 0);
            return CB_ERR;
        }
        Pick(c, index, 0);
        return index;
    case CB_FINDSTRING: return SendMessage(list, LB_FINDSTRING, wParam, lParam);
    case CB_SELECTSTRING: {
        LRESULT found = SendMessage(list, LB_FINDSTRING, wParam, lParam);
        if (found >= 0) Pick(c, (INT)found, 0);
        return found;
    }
    default: return CB_ERR;
    }
}

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboRecord* c = Find(window);
    switch (message) {
    case WM_NCCREATE:
        // the field's frame and the button are drawn around the edit, never over it
        Make(window);
        SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) | (LONG)WS_CLIPCHILDREN);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_CREATE: Create(window, (const CREATESTRUCT*)FarPointerGet(lParam)); return 0;
    case WM_NCDESTROY: Free(window); return DefWindowProc(window, message, wParam, lParam);
    default: break;
    }
    if (!c) return DefWindowProc(window, message, wParam, lParam);
    if (message >= CB_GETEDITSEL && message <= CB_GETDROPPEDSTATE) return Lines(c, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        if (c->list) DestroyWindow(c->list);
        return 0;
    case WM_SIZE:
        FitHeight(c);
        if ((c = Find(window)) != nullptr) PlaceField(c);
        return 0;
    case WM_SETFONT:
        c->font = wParam;
        if (c->edit) SendMessage(c->edit, WM_SETFONT, wParam, lParam);
        if ((c = Find(window)) != nullptr && c->list) SendMessage(c->list, WM_SETFONT, wParam, 0);
        if ((c = Find(window)) != nullptr) {
            RECT r;
            GetWindowRect(window, &r);
            INT full = c->fullHeight;
            // the new font's field, the same full height
            SetWindowPos(window, 0, 0, 0, (INT)(r.right - r.left), full, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return c->font;
    case WM_SETTEXT: {
        const char* text = (const char*)FarPointerGet(lParam);
        SetFieldText(c, text ? text : "");
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (c->edit) return SendMessage(c->edit, message, wParam, lParam);
        if (message == WM_GETTEXTLENGTH) return (LRESULT)c->text.size();
        char* buffer = (char*)FarPointerGet(lParam);
        if (!buffer || wParam == 0) return 0;
        size_t n = c->text.size() < (size_t)(wParam - 1) ? c->text.size() : (size_t)(wParam - 1);
        c->text.copy(buffer, n);
        buffer[n] = 0;
        return (LRESULT)n;
    }
    case WM_COMMAND:
        if (c->edit && (HWND)LOWORD(lParam) == c->edit && !c->setting) {
            if (HIWORD(lParam) == EN_CHANGE) ControlNotify(window, CBN_EDITCHANGE);
            if (HIWORD(lParam) == EN_UPDATE) ControlNotify(window, CBN_EDITUPDATE);
        }
        return 0;
    case WM_ENABLE:
        if (c->edit) EnableWindow(c->edit, wParam ? TRUE : FALSE);
        if (!wParam && (c = Find(window)) != nullptr) HideList(c, CloseDismiss);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: return DialogCode(c);
    case WM_SHOWWINDOW:
        // a combo box that goes out of sight takes its list along
        if (!wParam) HideList(c, CloseDismiss);
        return 0;
    case WM_SETFOCUS:
        if (c->edit) {
            HWND edit = c->edit;
            SetFocus(edit);
            if ((c = Find(window)) != nullptr && GetFocus() == edit) SelectAllOfField(c);
        } else {
            FocusIn(window);
        }
        return 0;
    case WM_KILLFOCUS: FocusOut(window, (HWND)wParam); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Key(window, message, wParam, lParam)) return 0;
        return DefWindowProc(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: Press(window, lParam); return 0;
    case WM_LBUTTONUP:
        if (c->pressed) {
            c->pressed = 0;
            RedrawButton(c);
        }
        return 0;
    case WM_ERASEBKGND: return 1; // painting covers the whole combo box
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
