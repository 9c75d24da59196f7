// Modal dialogs: the registry of templates and the entry points. A template
// is found by number or (case-insensitively) by name.
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/user/user_internal.h"

struct DialogEntry {
    uintptr_t number; // the template's number, or 0 for a named one
    std::string name;
    const DialogTemplate* dialogTemplate;
};

static std::vector<DialogEntry> g_dialogs;

static DialogEntry* FindEntry(LPCSTR name) {
    if (!name) return nullptr;
    for (auto& e : g_dialogs) {
        if (IS_INTRESOURCE(name)) {
            if (e.number && e.number == (uintptr_t)name) return &e;
        } else if (!e.number && lstrcmpi(e.name.c_str(), name) == 0) {
            return &e;
        }
    }
    return nullptr;
}

void PlatformRegisterDialog(LPCSTR name, const DialogTemplate* dialogTemplate) {
    if (!name || (IS_INTRESOURCE(name) && (uintptr_t)name == 0)) return;
    DialogEntry* e = FindEntry(name);
    if (!dialogTemplate) {
        // registering nothing takes a template away
        if (e) g_dialogs.erase(g_dialogs.begin() + (e - g_dialogs.data()));
        return;
    }
    if (!e) {
        g_dialogs.push_back(DialogEntry{});
        e = &g_dialogs.back();
        e->number = IS_INTRESOURCE(name) ? (uintptr_t)name : 0;
        if (!e->number) e->name = name;
    }
    e->dialogTemplate = dialogTemplate;
}

const DialogTemplate* PlatformFindDialog(LPCSTR name) {
    DialogEntry* e = FindEntry(name);
    return e ? e->dialogTemplate : nullptr;
}

// The dialog manager that builds a dialog window from its template comes
// with the controls. Until it is there no template can be made into a
// dialog, and DialogBox fails (-1) as for a template that is missing.
INT DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) { return -1; }

void EndDialog(HWND dialog, INT result) { WindowEndDialog(dialog, result); }
