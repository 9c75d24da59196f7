// Opening a dialog: from its template to its first complete frame. A
// dialog of 25 controls (labels, check boxes, radio buttons in group
// boxes, push buttons) over a full-screen saver window is built, shown,
// painted whole, ended and destroyed; the same at 192 DPI, where there are
// four times the pixels; a message box; and the setup dialog over a
// control.ini of many saved presets (10,000 and 32,767 short ones, 300
// long ones), and a save and a deletion among 10,000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_template.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/win16.h"
#include "resources/resources.h"
#include "settings/settings.h"

namespace {

char g_dir[] = "/tmp/moiray-bench-dialogs-XXXXXX";
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
void RemoveDirectory() { nftw(g_dir, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

LRESULT SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// 25 controls: three columns of a label, a check box and a group box of
// three radio buttons, and a row of seven push buttons (OK first, Cancel
// last) along the bottom.
std::vector<DialogItemTemplate> g_items;
std::vector<std::string> g_texts;
DialogTemplate g_template;

void BuildTemplate() {
    if (!g_items.empty()) return;
    g_texts.reserve(64);
    auto text = [](const std::string& s) {
        g_texts.push_back(s);
        return g_texts.back().c_str();
    };
    INT id = 100;
    for (int column = 0; column < 3; column++) {
        INT x = (INT)(6 + column * 70);
        g_items.push_back({id++, "STATIC", text("&Label " + std::to_string(column)), SS_LEFT, x, 6, 64, 8});
        g_items.push_back({id++, "BUTTON", text("Check " + std::to_string(column)),
                           BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, x, 18, 64, 12});
        g_items.push_back({id++, "BUTTON", text("Group"), BS_GROUPBOX | WS_GROUP, x, 34, 64, 56});
        for (int r = 0; r < 3; r++)
            g_items.push_back({id++, "BUTTON", text("Radio " + std::to_string(r)),
                               BS_AUTORADIOBUTTON | (r == 0 ? WS_TABSTOP | WS_GROUP : 0u), (INT)(x + 6),
                               (INT)(46 + r * 14), 54, 12});
    }
    for (int b = 0; b < 7; b++) {
        INT buttonId = b == 0 ? (INT)IDOK : b == 6 ? (INT)IDCANCEL : id++;
        LPCSTR label = b == 0 ? "OK" : b == 6 ? "Cancel" : text("Do " + std::to_string(b));
        DWORD style = (b == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON) | WS_TABSTOP;
        g_items.push_back({buttonId, "BUTTON", label, style, (INT)(6 + b * 38), 98, 34, 14});
    }
    g_template = {};
    g_template.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    g_template.x = 10;
    g_template.y = 10;
    g_template.cx = 276;
    g_template.cy = 118;
    g_template.caption = "Twenty-five controls";
    g_template.faceName = "MS Sans Serif";
    g_template.pointSize = 8;
    g_template.items = g_items.data();
    g_template.itemCount = (INT)g_items.size();
}

HWND g_saver = 0;
HINSTANCE g_instance = 0;

void StartPlatform(int dpi) {
    static int made = 0;
    if (!made) {
        char* dir = mkdtemp(g_dir);
        if (!dir) abort();
        atexit(RemoveDirectory);
        setenv("MOIRAY_WINDIR", dir, 1);
        made = 1;
    }
    setenv("MOIRAY_DPI", std::to_string(dpi).c_str(), 1);
    PlatformConfig config = {};
    config.screenWidth = (INT)(640 * dpi / 96);
    config.screenHeight = (INT)(480 * dpi / 96);
    g_instance = PlatformInit(&config);
    if (!g_instance) abort();
    WNDCLASS wc = {};
    wc.lpfnWndProc = SaverProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "BenchSaver";
    RegisterClass(&wc);
    g_saver = CreateWindowEx(WS_EX_TOPMOST, "BenchSaver", "", WS_POPUP | WS_VISIBLE, 0, 0, config.screenWidth,
                             config.screenHeight, 0, 0, 0, 0);
    BuildTemplate();
    PlatformRegisterDialog(MAKEINTRESOURCE(1), &g_template);
}

enum : UINT { WM_FIRSTFRAME = WM_USER + 100 };

// Posted at WM_INITDIALOG, so it comes once the dialog is shown: every
// window that waits for WM_PAINT is painted, and the dialog ends.
BOOL FirstFrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: PostMessage(dialog, WM_FIRSTFRAME, 0, 0); return TRUE;
    case WM_FIRSTFRAME: {
        MSG m;
        while (PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&m);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    default: return FALSE;
    }
}

void BM_OpenDialog(benchmark::State& state) {
    StartPlatform((int)state.range(0));
    for (auto _ : state) {
        INT r = DialogBox(0, MAKEINTRESOURCE(1), g_saver, FirstFrameProc);
        if (r != IDOK) state.SkipWithError("the dialog did not open");
    }
    state.counters["controls"] = (double)g_template.itemCount;
    PlatformShutdown();
}
BENCHMARK(BM_OpenDialog)->Arg(96)->Arg(192)->Unit(benchmark::kMillisecond);

// A message box with an icon and two lines of text, painted and ended by Enter.
void BM_MessageBox(benchmark::State& state) {
    StartPlatform(96);
    for (auto _ : state) {
        // Enter a virtual millisecond later, once the box is painted whole
        HeadlessKey(HeadlessClock() + 1, VK_RETURN, 1);
        HeadlessKey(HeadlessClock() + 1, VK_RETURN, 0);
        INT r = MessageBox(g_saver, "The passwords do not match. Type the new password again in both boxes.",
                           "Change Password", MB_OK | MB_ICONEXCLAMATION);
        if (r != IDOK) state.SkipWithError("the box did not answer");
    }
    PlatformShutdown();
}
BENCHMARK(BM_MessageBox)->Unit(benchmark::kMillisecond);

// The setup dialog as FirstFrameProc ends it. The box's notice that it is
// full (a message box once the dialog shows) is left out: the figure is
// the opening.
BOOL SetupFirstFrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PRESETSFULL) return TRUE;
    if (message == WM_INITDIALOG) {
        SCREENSAVERCONFIGUREDIALOG(dialog, message, wParam, lParam);
        PostMessage(dialog, WM_FIRSTFRAME, 0, 0);
        return TRUE;
    }
    if (message == WM_FIRSTFRAME) return FirstFrameProc(dialog, message, wParam, lParam);
    return SCREENSAVERCONFIGUREDIALOG(dialog, message, wParam, lParam);
}

// control.ini of `count` saved presets whose names are `length` characters
// long (and five digits), sorted.
void WritePresets(long count, long length) {
    std::string file = "[Screen Saver.Moiray]\n";
    for (long i = 0; i < count; i++) {
        char name[24];
        snprintf(name, sizeof name, "%05d", (int)(i % 100000));
        file += "SAVED_" + std::to_string(i) + "=" + name + std::string((size_t)length, 'n') +
                " ..... [2,38,21,30,20,1,4]\n";
    }
    FILE* f = fopen((std::string(g_dir) + "/control.ini").c_str(), "wb");
    if (!f || fwrite(file.data(), 1, file.size(), f) != file.size() || fclose(f) != 0) abort();
}

// The setup dialog over state.range(0) saved presets whose names are
// state.range(1) characters long.
void BM_OpenSetupDialogWithPresets(benchmark::State& state) {
    StartPlatform(96);
    SaverInstance = g_instance;
    ResourcesInstall();
    WritePresets((long)state.range(0), (long)state.range(1));
    for (auto _ : state) {
        INT r = DialogBox(SaverInstance, MAKEINTRESOURCE(DLG_SETUP), g_saver, SetupFirstFrameProc);
        if (r != IDOK) state.SkipWithError("the setup dialog did not open");
    }
    state.counters["presets"] = (double)state.range(0);
    PlatformShutdown();
}
BENCHMARK(BM_OpenSetupDialogWithPresets)
    ->Args({10000, 0})
    ->Args({32767, 0})
    ->Args({300, 195})
    ->Unit(benchmark::kMillisecond);

// "Save Selection" and "Delete Selection" of a preset that sorts first
// among 10,000, so that every key moves one on and back: each a
// read-modify-write of the whole list under the folder's lock, and the box
// filled again from the file.
HWND g_setup = 0;
BOOL RecordSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PRESETSFULL) return TRUE;
    if (message == WM_INITDIALOG) g_setup = dialog;
    return SCREENSAVERCONFIGUREDIALOG(dialog, message, wParam, lParam);
}

void SaveAndDelete(void* data) {
    benchmark::State& state = *(benchmark::State*)data;
    HWND box = GetDlgItem(g_setup, IDC_PRESETS);
    for (auto _ : state) {
        SetWindowText(box, "+first");
        SendMessage(g_setup, WM_COMMAND, IDC_SAVEPRESET, MAKELPARAM(GetDlgItem(g_setup, IDC_SAVEPRESET), 0));
        SetWindowText(box, "+first");
        SendMessage(g_setup, WM_COMMAND, IDC_DELETEPRESET, MAKELPARAM(GetDlgItem(g_setup, IDC_DELETEPRESET), 0));
    }
    EndDialog(g_setup, IDCANCEL);
}

void BM_SaveAndDeleteAmongPresets(benchmark::State& state) {
    StartPlatform(96);
    SaverInstance = g_instance;
    ResourcesInstall();
    WritePresets((long)state.range(0), 0);
    HeadlessAt(HeadlessClock() + 10, SaveAndDelete, &state);
    DialogBox(SaverInstance, MAKEINTRESOURCE(DLG_SETUP), g_saver, RecordSetupProc);
    PlatformShutdown();
}
BENCHMARK(BM_SaveAndDeleteAmongPresets)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
