// What the dialog tests share: a dialog procedure that writes down the
// commands it hears and ends the dialog on OK (11) and Cancel (22), keys
// and clicks scripted on the headless clock, and probes that run at chosen
// virtual times inside the modal loop.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/test_template.h"
#include "platform/display.h"
#include "support/harness.h"

enum : INT { ResultOk = 11, ResultCancel = 22 };

struct HeardCommand {
    HWND dialog;
    WPARAM id;
    WORD notification;
};

struct DialogRun {
    HWND dialog = 0; // the last dialog that got WM_INITDIALOG
    std::vector<HeardCommand> commands;
    // answers a message before the usual handling: return 1 and set *result
    std::function<int(HWND, UINT, WPARAM, LPARAM, BOOL*)> handler;
    BOOL initAnswer = TRUE; // what WM_INITDIALOG returns
};

inline DialogRun& Seen() {
    static DialogRun run;
    return run;
}

// The dialog procedure of the tests: Medium is checked at WM_INITDIALOG.
inline BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRun& run = Seen();
    BOOL result = FALSE;
    if (run.handler && run.handler(dialog, message, wParam, lParam, &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        run.dialog = dialog;
        CheckRadioButton(dialog, IdSlow, IdFast, IdMedium);
        return run.initAnswer;
    case WM_COMMAND:
        run.commands.push_back(HeardCommand{dialog, wParam, HIWORD(lParam)});
        if (wParam == IDOK) EndDialog(dialog, ResultOk);
        if (wParam == IDCANCEL) EndDialog(dialog, ResultCancel);
        return TRUE;
    default: return FALSE;
    }
}

class DialogTest : public PlatformTest {
public:
    void SetUp() override {
        PlatformTest::SetUp();
        Seen() = DialogRun{};
        probes.clear();
        RegisterTestTemplate();
    }

    INT Open(HWND owner = 0) { return DialogBox(instance, MAKEINTRESOURCE(TestTemplateId), owner, TestDialogProc); }

    // A key pressed at `at` and let go a millisecond later, with Alt or
    // Shift held around it when asked.
    void Press(DWORD at, WORD vk, WORD held = 0) {
        if (held) HeadlessKey(at, held, 1);
        HeadlessKey(at, vk, 1);
        HeadlessKey(at + 1, vk, 0);
        if (held) HeadlessKey(at + 1, held, 0);
    }
    void Click(DWORD at, INT x, INT y) {
        HeadlessMouseMove(at, x, y);
        HeadlessButton(at, 0, 1);
        HeadlessButton(at + 1, 0, 0);
    }
    // Run fn inside the loop once the clock has reached `at` and all is done.
    void At(DWORD at, std::function<void()> fn) {
        probes.push_back(std::move(fn));
        HeadlessAt(
            at, [](void* p) { (*(std::function<void()>*)p)(); }, &probes.back());
    }
    // The screen rectangle of a control of the running dialog.
    static RECT ScreenRectOf(INT id) {
        RECT r;
        GetWindowRect(GetDlgItem(Seen().dialog, id), &r);
        return r;
    }
    // A click in the middle of a control of the dialog that runs at `at`.
    void ClickControl(DWORD at, INT id) {
        At(at, [this, at, id] {
            RECT r = ScreenRectOf(id);
            Click(at + 1, (INT)((r.left + r.right) / 2), (INT)((r.top + r.bottom) / 2));
        });
    }
    static INT FocusId() { return GetDlgCtrlID(GetFocus()); }

    std::deque<std::function<void()>> probes;
};
