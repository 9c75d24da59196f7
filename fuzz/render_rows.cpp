// Fuzz target of the image rows (render/image_kinds.cpp and the row loops,
// render/warps.cpp): ComputeRow, WarpCoordinates and WarpRow over images
// whose parameters lie anywhere in the ranges the image set-up draws them
// from.
//
// Feeds: the screen size (1 to 4096 each way), the settings the set-up reads
// (Waves, Type, Effect, Shifted) and the random seed; ImageSetup makes the
// first image of a run from them (its buffers and caches, the palette
// engine and its wave table); then each random draw of the set-up (0 to
// 32767) is taken from the input instead, and the parameters and the wave
// sums are made from those draws by the set-up's own formulas, repeated
// here (see MakeImage); then the rows and pixels to look at.
// Checks: no table is read outside its block (AddressSanitizer; every
// buffer and cache is a block of its exact size); every colour index of a
// row is 0 to 234; the plain loops give the same row as the AVX2 ones;
// every warped pixel lies on the screen; WarpRow gives, pixel by pixel,
// what WarpCoordinates gives.
#include <cstring>
#include <vector>

#include "common/records.h"
#include "fuzz_support.h"
#include "palette/palette.h"
#include "platform/kernel/random.h"
#include "render/render.h"

namespace {

// The input read from the front; 0 once it has run out.
struct Reader {
    const uint8_t* data;
    size_t size;
    unsigned Byte() {
        if (!size) return 0;
        size--;
        return *data++;
    }
    unsigned Word() { return Byte() | Byte() << 8; }
    int Draw() { return (int)(Word() & 0x7FFF); } // a draw as RandomDraw gives it
};

// The set-up's constants and formulas (render/image_setup.cpp), with the
// draws from the input.
const float UnitScale = 3.0518509447574615e-05f;

float UnitDraw(Reader& in, float scale, float offset) {
    double u = (double)in.Draw() * (double)UnitScale;
    return (float)(u * (double)scale + (double)offset);
}

int16_t WaveAt(double t) {
    int32_t n = (t > -2147483649.0 && t < 2147483648.0) ? (int32_t)t : 0;
    return WaveTable[n & (WaveTableLength - 1)];
}

void ComputeSums(int16_t* sums, int32_t last, int16_t phase, const float* divisors, int32_t waves, int signedWaves) {
    for (int32_t n = 0; n <= last; n++) {
        double t = (double)(n + phase);
        int32_t sum = 0;
        for (int32_t i = 0; i < waves; i++) {
            int32_t w = WaveAt(t / (double)divisors[i]);
            sum += signedWaves ? w : (w < 0 ? -w : w);
        }
        sums[n] = (int16_t)(sum / waves);
    }
}

// The random part of ImageSetup, in its order, each draw from the input.
void MakeImage(Reader& in, int waves) {
    RenderStateRecord& rs = RenderState;
    rs.waveCount = (int16_t)(in.Draw() % waves + 1);
    rs.imageKind = (int16_t)(in.Draw() % 21);
    rs.columnPhase = (int16_t)(in.Draw() % 235);
    rs.rowPhase = (int16_t)(in.Draw() % 235);
    rs.columnScale = UnitDraw(in, 1.0f, 0.05f);
    rs.rowScale = UnitDraw(in, 1.0f, 0.05f);
    rs.warpKind = (int16_t)(in.Draw() % 4);
    rs.warpEnabled = (int16_t)(in.Draw() % 3 == 0 ? 1 : 0);
    switch (rs.warpKind) {
    case 1: rs.warpScale = UnitDraw(in, 25000.0f, 4000.0f); break;
    case 2: rs.warpScale = UnitDraw(in, 40000.0f, 1000.0f); break;
    default: rs.warpScale = UnitDraw(in, 1000000.0f, 50000.0f); break;
    }
    rs.bandWidth = (int16_t)(in.Draw() % 12000 + 1);
    rs.xorDivisor = (int16_t)(in.Draw() % 12 + 1);
    float base;
    if (rs.palette->coarseWaves == 0 && rs.warpEnabled == 0) {
        base = 0.2f;
        rs.shift = 6;
    } else {
        base = rs.palette->coarseWaves ? 0.6f : 0.4f;
        rs.bandWidth = (int16_t)(rs.bandWidth + 2048);
        rs.shift = (uint8_t)(6 + in.Draw() % 2);
    }
    for (int i = 0; i < rs.waveCount; i++) {
        rs.columnDivisors[i] = UnitDraw(in, 1.5f, base);
        rs.rowDivisors[i] = UnitDraw(in, 1.5f, base);
    }
    int signedWaves = rs.imageKind >= 3 && rs.imageKind <= 8;
    ComputeSums(rs.rowSums, rs.maxY, rs.rowPhase, rs.rowDivisors, rs.waveCount, signedWaves);
    ComputeSums(rs.columnSums, rs.maxX, rs.columnPhase, rs.columnDivisors, rs.waveCount, signedWaves);
    RenderCaches.cachedImage = 0;
    rs.currentRow = 0;
    rs.blockSize = 16;
}

void CheckRow(int32_t y, int16_t blockSize) {
    RenderStateRecord& rs = RenderState;
    const int16_t alternate = rs.alternate;
    const uint8_t shift = rs.shift;
    rs.currentRow = y;
    rs.blockSize = blockSize;
    RenderAllowAvx2 = 1;
    ComputeRow();
    std::vector<BYTE> row(rs.rowBuffer, rs.rowBuffer + rs.maxX + 1);
    for (BYTE index : row) FUZZ_CHECK(index <= 234, "a colour index lies in 0 ... 234");
    // the same row on the plain loops, from the same state
    const int16_t alternateAfter = rs.alternate;
    const uint8_t shiftAfter = rs.shift;
    rs.alternate = alternate;
    rs.shift = shift;
    memset(rs.rowBuffer, 0xEE, (size_t)rs.maxX + 1);
    RenderAllowAvx2 = 0;
    ComputeRow();
    RenderAllowAvx2 = 1;
    FUZZ_CHECK(memcmp(row.data(), rs.rowBuffer, row.size()) == 0, "the plain loops give the AVX2 loops' row");
    FUZZ_CHECK(rs.alternate == alternateAfter && rs.shift == shiftAfter, "and leave the same state");
}

void CheckWarp(Reader& in) {
    const RenderStateRecord& rs = RenderState;
    const int32_t width = rs.maxX + 1, height = rs.maxY + 1;
    for (int16_t kind = 0; kind < 4; kind++) {
        int32_t x = (int32_t)(in.Word() % (unsigned)width), y = (int32_t)(in.Word() % (unsigned)height);
        int32_t wx = x, wy = y;
        WarpCoordinates(&wx, &wy, kind);
        FUZZ_CHECK(wx >= 0 && wx <= rs.maxX && wy >= 0 && wy <= rs.maxY, "a warped pixel lies on the screen");
    }
    // a strip of a row by WarpRow, against WarpCoordinates pixel by pixel
    int32_t y = (int32_t)(in.Word() % (unsigned)height);
    int32_t first = (int32_t)(in.Word() % (unsigned)width);
    int32_t count = 1 + (int32_t)(in.Byte() % 64);
    if (count > width - first) count = width - first;
    std::vector<int32_t> xs((size_t)count), ys((size_t)count);
    WarpRow(y, first, count, xs.data(), ys.data());
    for (int32_t i = 0; i < count; i++) {
        int32_t wx = first + i, wy = y;
        WarpCoordinates(&wx, &wy, rs.warpKind);
        FUZZ_CHECK(xs[(size_t)i] == wx && ys[(size_t)i] == wy, "WarpRow gives WarpCoordinates' pixels");
    }
    const int32_t *wholeX = 0, *wholeY = 0;
    if (WarpWholeRow(y, &wholeX, &wholeY))
        for (int32_t x = 0; x <= rs.maxX; x++) {
            int32_t wx = x, wy = y;
            WarpCoordinates(&wx, &wy, rs.warpKind);
            FUZZ_CHECK(wholeX[x] == wx && wholeY[x] == wy, "WarpWholeRow gives WarpCoordinates' pixels");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int started = 0;
    if (!started) {
        FuzzStartPlatform(64, 48, 8);
        started = 1;
    }
    Reader in = {data, size};
    SaverSettings.ScreenWidth = (INT)(1 + in.Word() % 4096);
    SaverSettings.ScreenHeight = (INT)(1 + in.Word() % 4096);
    SaverSettings.Waves = (INT)(2 + in.Byte() % 29);
    SaverSettings.Type = (INT)(in.Byte() % 22);
    unsigned effect = in.Byte();
    SaverSettings.Effect = (INT)(effect % 5);
    SaverSettings.Shifted = (INT)(effect / 5 % 2);
    SaverSettings.Rate = 38;
    SaverSettings.Delay = 30;
    SaverSettings.Tweak = 20;
    RandomSeed((WORD)in.Word());
    SaverDC = GetDC(0);
    SaverDCWindow = 0;
    ImageSetup();
    if (RenderReady()) {
        // the first image as the set-up made it, then as the input's draws make it
        CheckRow(0, 16);
        CheckRow(RenderState.maxY, 16);
        MakeImage(in, SaverSettings.Waves);
        CheckRow(0, 16);
        for (int i = 0; i < 4; i++) {
            static const int16_t blocks[] = {16, 8, 1, 2};
            CheckRow((int32_t)(in.Word() % (unsigned)(RenderState.maxY + 1)), blocks[in.Byte() % 4]);
        }
        CheckRow(RenderState.maxY, 1);
        CheckWarp(in);
    }
    RenderShutdown();
    return 0;
}
