// Whole runs of a protected saver on the headless back end: the password
// "Secret7" stored and protection on, keys typed on the virtual clock, and
// the prompt and the notice found among the top-level windows.
#pragma once

#include <string>
#include <vector>

#include "e2e/saver_run.h"
#include "password/password_fixture.h"

class UnlockRun : public SaverRun {
public:
    using SaverRun::At; // the cases' scripts schedule probes too

protected:
    void SetUp() override {
        SaverRun::SetUp();
        UnlockRunStart(); // the lock as before the first run: PromptReady is asked outside a run too
        Protect("Secret7");
    }

    // Store password (empty: none) and switch protection on.
    void Protect(const char* password) {
        SaverInstance = instance;
        ResourcesInstall();
        LoadSettings();
        ASSERT_EQ(StorePassword(password), 1);
        WritePrivateProfileString("Screen Saver.Moiray", "PWProtected", "1", "control.ini");
    }

public:
    static DWORD Tap(DWORD at, WORD vk, WORD held = 0) { return TapKey(at, vk, held); }
    static DWORD Type(DWORD at, const char* text) { return TypeText(at, text); }

    static std::vector<HWND> TopLevels() {
        std::vector<HWND> list;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w)) list.push_back(w);
        return list;
    }
    // The unlock prompts and wrong-password notices on the screen.
    static std::vector<HWND> Prompts() {
        std::vector<HWND> list;
        for (HWND w : TopLevels())
            if (GetDlgItem(w, IDC_PASSWORD) && GetDlgItem(w, IDC_PASSWORD_LABEL)) list.push_back(w);
        return list;
    }
    static std::vector<HWND> Notices() {
        std::vector<HWND> list;
        for (HWND w : TopLevels())
            if (GetDlgItem(w, IDC_PASSWORD_ICON) && !GetDlgItem(w, IDC_PASSWORD)) list.push_back(w);
        return list;
    }
    static HWND Prompt() {
        std::vector<HWND> list = Prompts();
        return list.size() == 1 ? list[0] : 0;
    }
    static std::string TextOf(HWND window) {
        char text[256] = {};
        GetWindowText(window, text, sizeof text);
        return text;
    }
    static INT BoxLength() { return GetWindowTextLength(GetDlgItem(Prompt(), IDC_PASSWORD)); }
};
