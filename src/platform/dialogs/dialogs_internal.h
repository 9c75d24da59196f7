// What the files of the dialog manager share: the control classes and their
// window procedures, the look (frames, bevels, marks, arrows, text in the
// dialog font), the dialog manager's records, and the notifications a
// control sends its dialog. Only src/platform/dialogs and the window system
// (src/platform/user: the caption's look, focus tracking) include this.
//
// Each control class is an ordinary window class of the platform with a
// procedure of its own and per-window state of its own (kept by the control's
// file, found from the window handle, freed at WM_NCDESTROY). The classes are
// registered once, from the table in controls.cpp, when the window system
// starts.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/dialogs/dialog_template.h"
#include "platform/win16.h"

// ---- per-window state ----------------------------------------------------------------
// The records of one control class, one per window: made when the window is
// created (WM_NCCREATE or WM_CREATE), found from its handle, freed at
// WM_NCDESTROY. A handle is given out again only once its window is gone, so
// a record still kept under it (the window system was stopped with the
// window in place) belongs to no window, and Make replaces it with a fresh
// one.
template <typename Record> class WindowRecords {
public:
    Record* Find(HWND window) const {
        auto it = records.find(window);
        return it == records.end() ? nullptr : it->second.get();
    }
    Record* Make(HWND window) {
        std::unique_ptr<Record>& slot = records[window];
        slot = std::make_unique<Record>();
        return slot.get();
    }
    void Free(HWND window) { records.erase(window); }

private:
    std::unordered_map<HWND, std::unique_ptr<Record>> records;
};

// ---- the control classes (one file each) ---------------------------------------
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);    // static.cpp
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);    // button.cpp
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);      // edit.cpp
LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam); // scrollbar.cpp
LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // combobox.cpp
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);   // listbox.cpp

// Extra window bytes of the classes that keep their state there (the
// table in controls.cpp gives them to RegisterClass).
enum : INT {
    StaticExtraBytes = 4, // the font (WM_SETFONT) and the icon (SS_ICON)
    ButtonExtraBytes = 4, // the font and the state (check, pressed, focus)
};

// Register every control class (controls.cpp). Called by the window system's
// start (UserStart), after it has emptied the class table; 1 on success.
int DialogClassesRegister(HINSTANCE instance);

// ---- telling the dialog --------------------------------------------------------------
// Send WM_COMMAND to the control's parent: wParam the control's id, lParam
// the control's handle (low word) and the notification (high word).
void ControlNotify(HWND control, WORD notification);

// ---- a combo box and its dropped list (combobox.cpp, listbox.cpp) -------------------
// The width of a list box's vertical scroll bar and of a combo box's arrow
// button: 17 pixels at 96 DPI, scaled by the DPI.
INT ListBoxBarWidth();
// The combo box makes list, a "LISTBOX" popup, its dropped list right after
// creating it: the list then draws its own border, sends no notifications
// and tells combo about the mouse through ComboListEvent instead.
void ListBoxDropFor(HWND list, HWND combo);
// The height in pixels that list needs to show all its lines (at least
// one), cut to whole lines so that it is at most `most`.
INT ListBoxFitHeight(HWND list, INT most);
// What a dropped list tells its combo box (listbox.cpp calls it):
// ComboListPick, the left button came up on line `index`;
// ComboListDismiss, the left button went down outside the list;
// ComboListButtonUp, the left button came up anywhere (before a pick);
// ComboListGone, the list is being destroyed.
enum : int { ComboListPick = 1, ComboListDismiss = 2, ComboListButtonUp = 3, ComboListGone = 4 };
void ComboListEvent(HWND combo, int event, INT index);

// ---- the dialog manager (dialogbox.cpp, dialog_window.cpp, navigation.cpp) ---------------
// What the manager keeps for each dialog window, from its creation to its
// WM_NCDESTROY (DialogGet finds it by the window's handle).
struct DialogRecord {
    HWND window = 0;
    DLGPROC proc = nullptr;          // the dialog procedure, called before DefDlgProc
    HFONT font = 0;                  // the template's font, which the controls draw with
    int ownsFont = 0;                // made for this dialog: deleted with it
    INT baseX = 0, baseY = 0;        // dialog base units in pixels (4 and 8 dialog units)
    WORD defId = 0;                  // DM_SETDEFID's id; 0: none
    HWND lastFocus = 0;              // the control that had the focus last
    HWND owner = 0;                  // disabled while the dialog runs modal
    int ownerDisabled = 0;           // the modal loop disabled it (and enables it again)
    INT filterCode = MSGF_DIALOGBOX; // what the modal loop hands the WH_MSGFILTER hook
    LPARAM param = 0;                // WM_INITDIALOG's lParam
    int ended = 0;                   // EndDialog was called
    INT result = 0;                  // with this result
};
DialogRecord* DialogGet(HWND dialog); // 0 for a window that is no dialog
// The class of the dialog windows.
inline constexpr char DialogClassName[] = "#32770";
// The record of the dialog DialogCreate is making, until its window's
// WM_NCCREATE takes it into the table of records.
extern DialogRecord* g_dialogBeingMade;
// Register the dialog windows' class (DialogClassesRegister calls it) and
// forget the records of an earlier start; 1 on success.
int DialogWindowClassRegister(HINSTANCE instance);
// Build a dialog from a template (DialogBox, MessageBox): the window, hidden,
// at the template's place relative to the owner's client area, its font and
// controls; then WM_INITDIALOG with param, and the focus to the first tab
// stop when its answer is nonzero. The window, or 0 when the font or a
// window could not be made (nothing is left over then).
HWND DialogCreate(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc, LPARAM param,
                  INT filterCode);
// The modal loop over a dialog made by DialogCreate: the owner disabled,
// the dialog shown and active, messages fetched and filtered until
// EndDialog; then the owner enabled and active again and the dialog
// destroyed. EndDialog's result (0 when a WM_QUIT ended the loop; the quit
// is posted again).
INT DialogRunModal(HWND dialog);
// The focus moved to `focus` (SetFocus calls it): a dialog that holds it
// remembers it, and its default push button is the focused push button,
// else the one DM_SETDEFID named.
void DialogFocusChanged(HWND focus);
// The focus to a control of the dialog as the keyboard moves it there (an
// edit control's text is selected whole).
void DialogSetFocus(HWND dialog, HWND control);
// The focus back to the control that had it last, else to the first tab
// stop (the dialog's WM_SETFOCUS and activation).
void DialogRestoreFocus(HWND dialog);
// The control that Tab gives the focus when it reaches `control`: the
// checked radio button of control's group, else control.
HWND DialogTabTarget(HWND dialog, HWND control);
// ---- the system menu (sysmenu.cpp) ------------------------------------------------------
// The class of the popup that shows an open system menu.
inline constexpr char SystemMenuClassName[] = "#32768";
// Register it and forget a menu of an earlier start (DialogWindowClassRegister
// calls it); 1 on success.
int SystemMenuClassRegister(HINSTANCE instance);
// Open the system menu of window's top-level window below its system-menu
// box and run it until it closes (DefDlgProc, for SC_KEYMENU with ' ' and
// for SC_MOUSEMENU): byMouse, a press on the box opened it (no item is
// highlighted yet, and a second press on the box soon after is a double
// click); else the first item that is not greyed is highlighted. The
// command chosen reaches the window as WM_SYSCOMMAND after the menu has
// gone. Nothing happens for a window without a system-menu box, one that
// is not active, or while another menu is open.
void SystemMenuTrack(HWND window, int byMouse);

// Click a button as the mouse would (button.cpp): automatic check boxes
// and radio buttons change their check, then BN_CLICKED goes to the dialog.
void ButtonClick(HWND button);

// ---- the look (look.cpp) ---------------------------------------------------------------
// The dialogs draw with the 20 static colours only (the classic scheme);
// palette animation never touches them. These are their RGB values, which
// resolve to static entries in every display mode.
enum : COLORREF {
    LookBlack = 0x000000,
    LookWhite = 0xFFFFFF,
    LookFace = 0xC0C0C0,      // light grey: button faces, scroll bar tracks
    LookShadow = 0x808080,    // dark grey: button shadows, grey (disabled) text
    LookHighlight = 0x800000, // navy (RGB 0, 0, 128): active caption, selected list line
};

// The width of a one-pixel line at the display's DPI (1 at 96, 2 at 192).
INT LookLine();
// Fill r with a solid colour.
void LookFill(HDC dc, const RECT* r, COLORREF colour);
// A frame of LookLine() width just inside r.
void LookFrame(HDC dc, const RECT* r, COLORREF colour);
// A raised button face over r (light grey, white highlight at top and left,
// dark grey shadow at bottom and right); pressed: the sunken form. The black
// outline with the corners left out is drawn too; heavy adds the default
// button's heavier outline.
void LookButton(HDC dc, const RECT* r, int pressed, int heavy);
// The dotted focus rectangle just inside r.
void LookFocusRect(HDC dc, const RECT* r);
// A check box's square (checked: an X) and a radio button's circle
// (checked: a dot), each of the size the dialog font gives, at the left of r
// and centred on its height. Returns the right edge of the mark plus its gap,
// where the text starts.
INT LookCheckMark(HDC dc, const RECT* r, int checked, int enabled);
INT LookRadioMark(HDC dc, const RECT* r, int checked, int enabled);
// A triangle arrow centred in r: direction 0 up, 1 down, 2 left, 3 right;
// grey when not enabled.
void LookArrow(HDC dc, const RECT* r, int direction, int enabled);

// The font a control draws with: its own (WM_SETFONT), else its dialog's.
HFONT LookFont(HWND control);
// Text in the control's font, DrawText's format (a "&" underlines the next
// letter unless DT_NOPREFIX), black on a transparent background, or dark
// grey when not enabled. With DT_CALCRECT, r becomes the text's extent and
// nothing is drawn.
void LookText(HDC dc, HWND control, LPCSTR text, RECT* r, UINT format, int enabled);

// The side of the system's icons in pixels (icons.cpp): 32 at 96 DPI.
INT IconSize();

// The letter after the first single "&" of text, upper-cased; 0 for none.
// Used by the keyboard navigation for mnemonics.
char LookMnemonic(LPCSTR text);
