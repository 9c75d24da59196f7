// The display's hot paths: presenting a frame (conversion through the system
// palette to XRGB) and the saver's drawing calls, on a 1920 x 1080 screen;
// the whole-frame conversions on a 3840 x 2160 one as well, with and without
// AVX-512 (where the processor has it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/win16.h"

namespace {

// The screen's size: 1920 x 1080 unless a benchmark asks for another.
INT kWidth = 1920, kHeight = 1080;

struct Screen {
    HDC dc = 0;
    HPALETTE palette = 0;
    std::vector<BYTE> header; // bitmap header and 235 palette indices
    std::vector<BYTE> row;
    std::vector<PALETTEENTRY> colours;
    int noisy = -1; // what the screen shows: -1 nothing yet, 0 smooth bands, 1 noise
};

BITMAPINFO* Header(Screen& s) { return reinterpret_cast<BITMAPINFO*>(s.header.data()); }

// A platform at full-HD size with the saver's palette realised and a smooth
// image on screen, as the saver leaves it.
Screen& Start(int mode, INT width = 1920, INT height = 1080) {
    static Screen s;
    static int started = -1;
    if (started == mode && kWidth == width && kHeight == height) return s;
    kWidth = width;
    kHeight = height;
    if (started >= 0) PlatformShutdown();
    PlatformConfig config = {};
    config.displayMode = mode;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    if (!PlatformInit(&config) || !DisplayGet()) abort();
    started = mode;
    s.dc = GetDC(0);
    std::vector<BYTE> block(4 + 4 * 235);
    LOGPALETTE* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = 235;
    s.colours.resize(235);
    for (int e = 0; e < 235; e++) {
        s.colours[e] = {(BYTE)e, (BYTE)(255 - e), (BYTE)(e * 3), PC_RESERVED};
        log->palPalEntry[e] = s.colours[e];
    }
    s.palette = CreatePalette(log);
    SelectPalette(s.dc, s.palette, FALSE);
    RealizePalette(s.dc);
    s.header.assign(40 + 2 * 256, 0);
    BITMAPINFOHEADER* h = &Header(s)->bmiHeader;
    h->biSize = 40;
    h->biWidth = kWidth;
    h->biHeight = 1;
    h->biPlanes = 1;
    h->biBitCount = 8;
    h->biClrUsed = 235;
    uint16_t* table = reinterpret_cast<uint16_t*>(s.header.data() + 40);
    for (int i = 0; i < 235; i++) table[i] = (uint16_t)i;
    s.row.assign(kWidth + 4, 0);
    s.noisy = -1;
    return s;
}

// Put an image on the screen: smooth bands as the saver mostly draws, or
// noise, the worst case for converting pixel pairs.
Screen& StartWith(int mode, int noisy, INT width = 1920, INT height = 1080) {
    Screen& s = Start(mode, width, height);
    if (s.noisy == noisy) return s;
    uint32_t seed = 12345;
    for (INT y = 0; y < kHeight; y++) {
        for (INT x = 0; x < kWidth; x++) {
            seed = seed * 214013u + 2531011u;
            s.row[x] = noisy ? (BYTE)((seed >> 16) % 235) : (BYTE)((x / 3 + y / 5 + ((x * y) >> 9)) % 235);
        }
        SetDIBitsToDevice(s.dc, 0, y, kWidth, 1, 0, 0, 0, 1, s.row.data(), Header(s), DIB_PAL_COLORS);
    }
    s.noisy = noisy;
    return s;
}

void PerPixel(benchmark::State& state, double pixels) {
    state.counters["per_pixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole frame, palette unchanged since the last conversion: smooth or
// noise, at 1080 or 2160 rows (16:9), with AVX-512 allowed or not.
void BM_ConvertFullFrame(benchmark::State& state) {
    const INT height = (INT)state.range(1), width = height * 16 / 9;
    StartWith(8, (int)state.range(0), width, height);
    DisplayConvertAllowAvx512 = (int16_t)state.range(2);
    std::vector<uint32_t> out((size_t)width * height);
    for (auto _ : state) {
        DisplayConvertXRGB(out.data(), width, 0, height);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    DisplayConvertAllowAvx512 = 1;
    PerPixel(state, (double)width * height);
}
BENCHMARK(BM_ConvertFullFrame)
    ->ArgNames({"noise", "rows", "avx512"})
    ->ArgsProduct({{0, 1}, {1080, 2160}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// One animation step and the frame it forces: 235 entries, then a full conversion.
void BM_AnimateAndConvertFullFrame(benchmark::State& state) {
    const INT height = (INT)state.range(0), width = height * 16 / 9;
    Screen& s = StartWith(8, 0, width, height);
    DisplayConvertAllowAvx512 = (int16_t)state.range(1);
    std::vector<uint32_t> out((size_t)width * height);
    int shift = 0;
    for (auto _ : state) {
        shift++;
        for (int e = 0; e < 235; e++) s.colours[e].peRed = (BYTE)(e + shift);
        AnimatePalette(s.palette, 0, 235, s.colours.data());
        DisplayConvertXRGB(out.data(), width, 0, height);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    DisplayConvertAllowAvx512 = 1;
    PerPixel(state, (double)width * height);
}
BENCHMARK(BM_AnimateAndConvertFullFrame)
    ->ArgNames({"rows", "avx512"})
    ->ArgsProduct({{1080, 2160}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The rows one timer tick changes when the palette did not: a 16-row strip.
void BM_ConvertChangedRows(benchmark::State& state) {
    StartWith(8, 0);
    std::vector<uint32_t> out((size_t)kWidth * kHeight);
    const INT rows = (INT)state.range(0);
    for (auto _ : state) {
        DisplayConvertXRGB(out.data(), kWidth, 500, 500 + rows);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerPixel(state, (double)kWidth * rows);
}
BENCHMARK(BM_ConvertChangedRows)->Arg(1)->Arg(5)->Arg(16)->Unit(benchmark::kMicrosecond);

// A coarse pass: one 1920-pixel row compressed to 119 samples, stretched to 1919 x 16.
void BM_StretchStrip(benchmark::State& state) {
    Screen& s = StartWith(8, 0);
    INT y = 0;
    for (auto _ : state) {
        StretchDIBits(s.dc, 0, y, kWidth - 1, 16, 0, 0, (kWidth - 1) / 16, 1, s.row.data(), Header(s), DIB_PAL_COLORS,
                      SRCCOPY);
        y = (INT)((y + 16) % kHeight);
    }
}
BENCHMARK(BM_StretchStrip)->Unit(benchmark::kMicrosecond);

// The full-detail pass: one row at full size.
void BM_SetDIBitsRow(benchmark::State& state) {
    Screen& s = StartWith(8, 0);
    INT y = 0;
    for (auto _ : state) {
        SetDIBitsToDevice(s.dc, 0, y, kWidth, 1, 0, 0, 0, 1, s.row.data(), Header(s), DIB_PAL_COLORS);
        y = (INT)((y + 1) % kHeight);
    }
}
BENCHMARK(BM_SetDIBitsRow)->Unit(benchmark::kMicrosecond);

// The same two calls on the true-colour device.
void BM_SetDIBitsRowTrueColour(benchmark::State& state) {
    Screen& s = StartWith(24, 0);
    INT y = 0;
    for (auto _ : state) {
        SetDIBitsToDevice(s.dc, 0, y, kWidth, 1, 0, 0, 0, 1, s.row.data(), Header(s), DIB_PAL_COLORS);
        y = (INT)((y + 1) % kHeight);
    }
}
BENCHMARK(BM_SetDIBitsRowTrueColour)->Unit(benchmark::kMicrosecond);

// A row of the 16-colour device's passes: one brush and one fill per block.
void BM_FillBlocksRow16Colours(benchmark::State& state) {
    Screen& s = StartWith(4, 0);
    const INT block = (INT)state.range(0);
    INT y = 0;
    for (auto _ : state) {
        for (INT x = 0; x < kWidth; x += block) {
            HBRUSH b = CreateSolidBrush(PALETTEINDEX(s.row[x]));
            RECT r = {x, y, (INT)(x + block), (INT)(y + block)};
            FillRect(s.dc, &r, b);
            DeleteObject(b);
        }
        y = (INT)((y + block) % kHeight);
    }
}
BENCHMARK(BM_FillBlocksRow16Colours)->Arg(16)->Arg(2)->Unit(benchmark::kMicrosecond);

// One upload of the saver's 235 colours.
void BM_AnimatePalette(benchmark::State& state) {
    Screen& s = StartWith(8, 0);
    int shift = 0;
    for (auto _ : state) {
        shift++;
        s.colours[0].peBlue = (BYTE)shift;
        AnimatePalette(s.palette, 0, 235, s.colours.data());
    }
}
BENCHMARK(BM_AnimatePalette);

} // namespace

BENCHMARK_MAIN();
