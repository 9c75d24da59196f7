// Conversion of the framebuffer to XRGB through the system palette: the
// back end's hot path when it presents the display.
//
// Large conversions go through a table of pixel pairs: for every 16-bit
// value of two neighbouring index bytes, the two XRGB colours as one 64-bit
// word, so one look-up gives two pixels. That pays off while neighbouring
// pixels are alike, as in most of the saver's pictures, because the pairs
// met then are few and stay in the cache; a picture like noise meets pairs
// all over the table and converts faster pixel by pixel, so a large
// conversion first samples how alike neighbours are. The table (512 KiB) is rebuilt when
// the system palette differs from the one it was built for. Small
// conversions (a few changed rows) use the table when it fits the palette
// and otherwise look up single pixels rather than build it.
//
// A large conversion is a whole frame after a palette step, far larger than
// the caches, and read next by the X server, not by us: on x86-64 the pair
// loop writes it with stores that bypass the caches (SSE2, which every
// x86-64 processor has), which saves reading every line of the output into
// the cache before writing it. A processor with AVX-512 VBMI converts it
// through byte permutations instead (convert_avx512.cpp), twice as fast
// again and alike for every picture. Small conversions keep ordinary
// stores: the server reads those rows while they are still in the cache.
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/gdi/gdi_internal.h"

static uint64_t* g_pairs = 0;
static uint32_t g_pairsPalette[256];
static int g_pairsValid = 0;
static int g_preferPairs = 1; // what the last large conversion found the picture to suit

// Below this many pixels building the pair table costs more than it saves.
static const size_t kPairThreshold = 256 * 1024;

static void ConvertRowPlain(uint32_t* out, const BYTE* in, int width, const uint32_t* palette) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        uint32_t four;
        memcpy(&four, in + x, 4);
        out[x] = palette[four & 0xFF];
        out[x + 1] = palette[(four >> 8) & 0xFF];
        out[x + 2] = palette[(four >> 16) & 0xFF];
        out[x + 3] = palette[four >> 24];
    }
    for (; x < width; x++) out[x] = palette[in[x]];
}

// Two pixels per look-up, eight per iteration. The index bytes are read as
// little-endian words, so the first pixel of a pair is the low byte and its
// colour the low half of the table word, which lands at the lower address.
static void ConvertRowPairs(uint32_t* out, const BYTE* in, int width, const uint64_t* pairs, const uint32_t* palette) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        memcpy(&eight, in + x, 8);
        uint64_t a = pairs[eight & 0xFFFF];
        uint64_t b = pairs[(eight >> 16) & 0xFFFF];
        uint64_t c = pairs[(eight >> 32) & 0xFFFF];
        uint64_t d = pairs[eight >> 48];
        memcpy(out + x, &a, 8);
        memcpy(out + x + 2, &b, 8);
        memcpy(out + x + 4, &c, 8);
        memcpy(out + x + 6, &d, 8);
    }
    for (; x < width; x++) out[x] = palette[in[x]];
}

#if defined(__x86_64__)
// The pair loop for a large conversion: the same pixels, written with
// streaming stores of four pixels from the first 16-byte boundary of the
// row on. DisplayConvertXRGB ends the conversion with a store fence. (The
// pixel-by-pixel loop keeps ordinary stores: with four looked-up pixels put
// together into one register for each streaming store it measured no
// faster on noise at 3840 x 2160.)
static void StreamRowPairs(uint32_t* out, const BYTE* in, int width, const uint64_t* pairs, const uint32_t* palette) {
    int x = 0;
    for (; x < width && ((uintptr_t)(out + x) & 15) != 0; x++) out[x] = palette[in[x]];
    for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        memcpy(&eight, in + x, 8);
        __m128i low = _mm_set_epi64x((long long)pairs[(eight >> 16) & 0xFFFF], (long long)pairs[eight & 0xFFFF]);
        __m128i high = _mm_set_epi64x((long long)pairs[eight >> 48], (long long)pairs[(eight >> 32) & 0xFFFF]);
        _mm_stream_si128((__m128i*)(out + x), low);
        _mm_stream_si128((__m128i*)(out + x + 4), high);
    }
    for (; x < width; x++) out[x] = palette[in[x]];
}
#else
static void StreamRowPairs(uint32_t* out, const BYTE* in, int width, const uint64_t* pairs, const uint32_t* palette) {
    ConvertRowPairs(out, in, width, pairs, palette);
}
#endif

static int PairsMatch(const uint32_t* palette) {
    return g_pairs && g_pairsValid && memcmp(g_pairsPalette, palette, sizeof g_pairsPalette) == 0;
}

static int PairsReady(const uint32_t* palette) {
    if (!g_pairs) {
        g_pairs = (uint64_t*)malloc(65536 * sizeof(uint64_t));
        if (!g_pairs) return 0;
        g_pairsValid = 0;
    }
    if (g_pairsValid && memcmp(g_pairsPalette, palette, sizeof g_pairsPalette) == 0) return 1;
    memcpy(g_pairsPalette, palette, sizeof g_pairsPalette);
    for (int high = 0; high < 256; high++) {
        uint64_t h = (uint64_t)palette[high] << 32;
        uint64_t* row = g_pairs + high * 256;
        for (int low = 0; low < 256; low++) row[low] = h | palette[low];
    }
    g_pairsValid = 1;
    return 1;
}

// Whether neighbouring pixels of rows [top, bottom) are alike enough for
// the pair table: fewer than four in five of about a thousand sampled pairs
// differ by more than 8.
static int PairsSuit(const Display* d, INT top, INT bottom) {
    const size_t first = (size_t)top * d->width, pixels = (size_t)(bottom - top) * d->width;
    if (pixels < 2) return 0;
    const size_t samples = pixels / 2 < 1024 ? pixels / 2 : 1024;
    size_t far = 0;
    for (size_t i = 0; i < samples; i++) {
        size_t at = first + i * (pixels - 1) / samples;
        int a = d->indices[at], b = d->indices[at + 1];
        far += (a > b ? a - b : b - a) > 8;
    }
    return far * 5 < samples * 4;
}

void GdiConvertRow(INT y, uint32_t* out) {
    Display* d = DisplayGet();
    if (!d || y < 0 || y >= d->height) return;
    if (d->mode == 24)
        memcpy(out, d->rgb + (size_t)y * d->width, (size_t)d->width * 4);
    else
        ConvertRowPlain(out, d->indices + (size_t)y * d->width, d->width, d->systemPalette);
}

void DisplayConvertXRGB(uint32_t* out, int pitch, INT top, INT bottom) {
    Display* d = DisplayGet();
    if (!d || !out) return;
    DisplayConvertThrough(d->systemPalette, out, pitch, top, bottom);
}

static void ConvertThrough(Display* d, const uint32_t* palette, uint32_t* out, int pitch, INT top, INT bottom) {
    if (d->mode == 24) {
        for (INT y = top; y < bottom; y++)
            memcpy(out + (size_t)y * pitch, d->rgb + (size_t)y * d->width, (size_t)d->width * 4);
        return;
    }
    size_t pixels = (size_t)(bottom - top) * d->width;
    // Building the table only pays off for large conversions; a table that
    // fits the palette serves small ones too while the picture suits it.
    int pairs, large = pixels >= kPairThreshold;
    if (large) {
        if (GdiConvertRowsAvx512(out, pitch, d, top, bottom, palette)) return;
        g_preferPairs = PairsSuit(d, top, bottom);
        pairs = g_preferPairs && PairsReady(palette);
    } else {
        pairs = g_preferPairs && PairsMatch(palette);
    }
    for (INT y = top; y < bottom; y++) {
        uint32_t* row = out + (size_t)y * pitch;
        const BYTE* in = d->indices + (size_t)y * d->width;
        if (large && pairs)
            StreamRowPairs(row, in, d->width, g_pairs, palette);
        else if (pairs)
            ConvertRowPairs(row, in, d->width, g_pairs, palette);
        else
            ConvertRowPlain(row, in, d->width, palette);
    }
#if defined(__x86_64__)
    if (large && pairs) _mm_sfence(); // the streamed stores are in memory before anyone is told of them
#endif
}

void DisplayConvertThrough(const uint32_t* palette, uint32_t* out, int pitch, INT top, INT bottom) {
    Display* d = DisplayGet();
    if (!d || !out || !palette) return;
    if (top < 0) top = 0;
    if (bottom > d->height) bottom = d->height;
    if (top >= bottom) return;
    ConvertThrough(d, palette, out, pitch, top, bottom);
    GdiRatesDraw(d, palette, out, pitch, top, bottom); // over the display's pixels, not into them
}
