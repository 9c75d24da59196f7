// The password lock: the password store in control.ini, the unlock prompt
// and the change-password dialog.
#pragma once

#include "platform/win16.h"

// ---- limits ---------------------------------------------------------------------
enum : INT {
    // A password is at most 20 characters; every box that takes one is
    // limited to that, and every read of one takes 21 bytes with the zero.
    PasswordMaxLength = 20,
    PasswordCapacity = PasswordMaxLength + 1,
    // What a read of the stored value takes: a whole crypt(3) hash (the
    // library's longest output) with its zero. The old scrambled form is at
    // most PasswordMaxLength characters of it.
    PasswordValueCapacity = 512,
};

// ---- scrambling (scramble.cpp) -------------------------------------------------------
// The value that the first position of each scrambling pass is mixed with
// (scramble.cpp says why it is what it is).
extern const BYTE ScrambleEndValue;

// 1 when an 8-bit code is one a scrambling step may produce (the storable
// characters: printable ASCII but '=', '[' and ']', 0x91, 0x92 and 0xA0 to
// 0xFF), 0 otherwise. Used by MixChar; the tests read it.
INT PasswordCharStorable(BYTE code);

// One scrambling step: character XOR the low 8 bits of value, kept only
// when the result is storable. 1 when *character was changed, 0 when kept.
// Called by ScramblePassword at every position.
INT MixChar(LPSTR character, INT value);

// Upper-case text (AnsiUpper) and scramble it in place: a forward pass, and
// for two characters or more a backward one, each mixing every character
// with the length, its position and its neighbour just written (the first
// position of a pass with the length and ScrambleEndValue). The length never
// changes. Called by the checks of the unlock prompt and the change-password
// dialog, and by StorePassword.
void ScramblePassword(LPSTR text);

// ---- the store (password_store.cpp) ----------------------------------------------------
// The value of "Password" in section "ScreenSaver" of control.ini (names
// from SaverStrings), read whole into buffer (at most capacity - 1
// characters; callers pass PasswordValueCapacity). The length read; an
// empty value (0) means that no password is set. Called by the unlock
// prompt's check and by the change-password dialog when it opens.
INT ReadStoredPassword(LPSTR buffer, INT capacity);

// 1 when the plain text typed into a password box is right for stored, a
// value read by ReadStoredPassword; 0 when not, or when it cannot be told
// (then the lock stays shut). stored is either a crypt(3) hash (a '$'
// method prefix, more than 20 characters, a form the library knows), checked
// against the scrambled typed text upper-cased when its method and cost are
// among those password_store.cpp allows (each a few tenths of a second),
// and never right otherwise (a hash's cost is its own to say, and a dearer
// one would hold the prompt for days or take gigabytes; said once on
// stderr); or else the old form, a
// scrambled text, of which the first 20 characters are compared with the
// scrambled typed text without regard to case. An empty stored value is
// matched only by an empty text. Every copy of the typed text it makes is
// cleared before it returns. Called by the unlock prompt's OK and the
// change-password dialog's OK.
INT PasswordMatches(LPCSTR typed, LPCSTR stored);

// Store plain (at most 20 characters) as the password: the scrambled text
// upper-cased, hashed by yescrypt with a fresh salt, written as the value of
// "Password"; an empty plain text writes an empty value (no password). 1
// when control.ini holds the new value, 0 when the hash could not be made
// or the file could not be written (a full disk): then the old password
// stays, and stderr says which. Called by the change-password dialog's OK,
// which stays open on 0.
INT StorePassword(LPCSTR plain);

// ---- the unlock prompt (unlock_prompt.cpp) ------------------------------------------------
// The caption of the prompt, of the wrong-password notice and of the
// change-password dialog's help-failure message: "Moiray".
extern const char SaverName[];
// The notice is open: while 1 the prompt lets its own deactivation and
// window switching through, so that the notice can become active.
extern INT NoticeOpen;
// The notice is being closed by one of its commands: from then on it lets
// its own deactivation through. Set to 0 when the notice opens.
extern INT NoticeClosing;

// The lock is armed: protection was on and a password stored when the
// saver started, or at a close attempt since. From then on for the whole
// run the lock fails closed: control.ini deleted, unreadable or replaced by
// one without protection or without a password opens nothing; the prompt
// is shown all the same and only a password that can be read opens it.
extern INT LockArmed;

// The lock and the prompt as a run of the saver starts: the lock not armed,
// no notice open, and the lines said once per run not said yet. Called by
// CreateSaverWindow before it arms the lock, so that a second run in the
// same process (moiray-soak runs the saver again and again, the tests too)
// starts as the program's first does.
void UnlockRunStart();

// Arm the lock when protection is on and a password is stored. Called by
// CreateSaverWindow once the names of control.ini are loaded, before the
// saver window can take any input; AskPassword arms it too.
void ArmLock();

// Whether the lock can ask for its password, asked by CreateSaverWindow
// after ArmLock and before the saver window exists (so before it grabs the
// input): when a close attempt would ask (protection on, not in a host's
// window), the prompt and the wrong-password notice must be able to show
// (their templates, their font), or the saver would lock the screen with
// no way out. 1 when they can or none is needed; 0 after one line on
// stderr saying why.
INT PromptReady();

// The close attempt's question, asked by the saver window (DefaultSaverProc)
// each time input would close a running saver; window is the saver window,
// the owner of the prompt. Reads the protection flag from control.ini at
// every call, so protection switched on in the meantime counts (off counts
// only while the lock is not armed). 1 when the saver may close (no
// protection, or the right password given), 0 when it must stay: a wrong
// password, Cancel, or a prompt that could not be shown (said once on
// stderr).
INT AskPassword(HWND window);

// ---- the dialogs (their procedures, run by DialogBox) ---------------------------
// The unlock prompt (template 2001), run by AskPassword over the saver
// window; ends with 1 for the right password, 0 otherwise.
BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The wrong-password notice (template 110), run by the prompt over itself.
BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The change-password dialog (template 2000), run by the setup dialog's
// "&Set Password..." button, owned by the setup dialog. Ends with 1 when a
// password was stored (an empty one too), 0 on Cancel. Uses the texts of
// SaverStrings, which the setup dialog's LoadSettings has loaded.
BOOL DLGCHANGEPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the change-password dialog's state (change_password.cpp) ----------------------------
// The stored value as read when the dialog opened (empty: set mode); not
// read again while it is open.
extern char StoredPassword[PasswordValueCapacity];
// The result of the last help request: not 0 when the help engine started.
// Never reset within a run; a later OK or Cancel closes the help file.
extern INT HelpStarted;
