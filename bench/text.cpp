// Text as the dialogs will use it: measuring and drawing a 20-character
// label in the dialog font (8 points) at 96 and 192 DPI, laying out a
// message box's paragraph, making the dialog font again (the cache of
// faces and strikes keeps that cheap), and the first font after a start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi/text.h"
#include "platform/platform.h"
#include "platform/win16.h"

namespace {

const char kLabel[] = "&Password protected:"; // 20 characters
const char kPlain[] = "Moiray Setup: Waves "; // 20 characters
const char kParagraph[] = "The password you typed is not correct. Type it again, carefully, and choose OK.";

HDC g_dc = 0;
HFONT g_font = 0;
int g_dpi = 0;

// The headless platform at `dpi`, the screen's dc with the dialog font
// selected and its glyphs rendered once.
void Start(int dpi) {
    if (dpi == g_dpi) return;
    if (g_dc) {
        SelectObject(g_dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(g_font);
        ReleaseDC(0, g_dc);
    }
    setenv("MOIRAY_DPI", std::to_string(dpi).c_str(), 1);
    PlatformConfig config = {};
    if (!PlatformInit(&config)) abort();
    g_dc = GetDC(0);
    g_font = CreateFont(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    if (!g_dc || !g_font) abort();
    SelectObject(g_dc, g_font);
    GetTextExtent(g_dc, kPlain, 20);
    GetTextExtent(g_dc, kParagraph, (INT)(sizeof kParagraph - 1));
    GetTextExtent(g_dc, "Pssword rotectd", 15);
    g_dpi = dpi;
}

void BM_GetTextExtent20(benchmark::State& state) {
    Start((int)state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(GetTextExtent(g_dc, kPlain, 20));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextExtent20)->Arg(96)->Arg(192);

// range(1): 0 transparent, 1 opaque (the cell filled first)
void BM_TextOut20(benchmark::State& state) {
    Start((int)state.range(0));
    SetBkMode(g_dc, state.range(1) ? OPAQUE : TRANSPARENT);
    for (auto _ : state) benchmark::DoNotOptimize(TextOut(g_dc, 10, 10, kPlain, 20));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextOut20)->Args({96, 0})->Args({96, 1})->Args({192, 0})->Args({192, 1});

// A control's label: centred in its rectangle, one letter underlined.
void BM_DrawTextLabel20(benchmark::State& state) {
    Start((int)state.range(0));
    SetBkMode(g_dc, TRANSPARENT);
    for (auto _ : state) {
        RECT r = {10, 10, 300, 60};
        benchmark::DoNotOptimize(DrawText(g_dc, kLabel, 20, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawTextLabel20)->Arg(96)->Arg(192);

// A message box's text: wrapped to its width, measured, then drawn.
void BM_DrawTextParagraph(benchmark::State& state) {
    Start((int)state.range(0));
    SetBkMode(g_dc, TRANSPARENT);
    INT width = (INT)MulDiv(160, (INT)state.range(0), 96);
    for (auto _ : state) {
        RECT r = {10, 10, (INT)(10 + width), 10};
        DrawText(g_dc, kParagraph, -1, &r, DT_WORDBREAK | DT_CALCRECT);
        benchmark::DoNotOptimize(DrawText(g_dc, kParagraph, -1, &r, DT_WORDBREAK | DT_CENTER));
    }
}
BENCHMARK(BM_DrawTextParagraph)->Arg(96)->Arg(192);

// The dialog font made again, as each dialog does when it opens.
void BM_CreateDialogFont(benchmark::State& state) {
    Start(96);
    for (auto _ : state) {
        HFONT f = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
        benchmark::DoNotOptimize(f);
        DeleteObject(f);
    }
}
BENCHMARK(BM_CreateDialogFont);

// The first font after the platform starts: fontconfig's configuration
// loaded, the face found and opened, the size set, a label measured.
void BM_FirstFontAfterStart(benchmark::State& state) {
    Start(96);
    for (auto _ : state) {
        SelectObject(g_dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(g_font);
        ReleaseDC(0, g_dc);
        PlatformConfig config = {};
        if (!PlatformInit(&config)) abort();
        g_dc = GetDC(0);
        g_font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        SelectObject(g_dc, g_font);
        benchmark::DoNotOptimize(GetTextExtent(g_dc, kPlain, 20));
    }
}
BENCHMARK(BM_FirstFontAfterStart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
