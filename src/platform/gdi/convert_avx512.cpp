// The large conversions of the framebuffer to XRGB on processors with
// AVX-512 VBMI (convert.cpp calls GdiConvertRowsAvx512 for them when
// DisplayConvertAllowAvx512 lets it).
//
// The system palette is split into three byte planes, blue, green and red,
// of 256 bytes each, and each plane is held in four 64-byte registers. A
// byte permutation across two registers looks up 64 indices at once in 128
// entries of a plane; the top bit of each index chooses between the lower
// and the upper half. The three planes' bytes are then interleaved into
// 64 XRGB pixels with a zero top byte, which is why the planes serve only a
// palette whose top bytes are all zero (the system palette always is, and
// so is the ramp of pixel values that sdl/x11/shm.cpp converts through). The
// interleaving works within 128-bit lanes, so the indices are first put in
// the order that comes out of it in pixel order. The pixels are written
// with stores that bypass the caches: a whole frame is far larger than the
// caches, and the X server, not this process, reads it next.
//
// bench_display's BM_ConvertFullFrame compares it with the pair table: at
// 3840 x 2160 about 3 ms against 4, and the same for noise, which the pair
// table converts in 6.
#include "platform/gdi/gdi_internal.h"

int16_t DisplayConvertAllowAvx512 = 1;

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

static int HasAvx512Vbmi() {
    static const int has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

// Where in the 64 looked-up bytes each of 64 pixels must stand for the
// lane-wise interleaving to put them out in order: output register k holds,
// in lane L, pixels 16k + 4L ... 16k + 4L + 3, which the interleaving takes
// from bytes 16L + 4k ... 16L + 4k + 3. One line per lane.
// clang-format off
alignas(64) static const BYTE PixelOrder[64] = {
    0, 1, 2, 3, 16, 17, 18, 19, 32, 33, 34, 35, 48, 49, 50, 51,
    4, 5, 6, 7, 20, 21, 22, 23, 36, 37, 38, 39, 52, 53, 54, 55,
    8, 9, 10, 11, 24, 25, 26, 27, 40, 41, 42, 43, 56, 57, 58, 59,
    12, 13, 14, 15, 28, 29, 30, 31, 44, 45, 46, 47, 60, 61, 62, 63,
};
// clang-format on

__attribute__((target("avx512f,avx512bw,avx512vbmi"), noinline)) static void
RowsAvx512(uint32_t* out, int pitch, const BYTE* indices, int width, INT top, INT bottom, const uint32_t* palette) {
    alignas(64) BYTE planes[3][256];
    for (int i = 0; i < 256; i++) {
        planes[0][i] = (BYTE)palette[i];
        planes[1][i] = (BYTE)(palette[i] >> 8);
        planes[2][i] = (BYTE)(palette[i] >> 16);
    }
    __m512i plane[3][4];
    for (int c = 0; c < 3; c++)
        for (int q = 0; q < 4; q++) plane[c][q] = _mm512_load_si512(planes[c] + 64 * q);
    const __m512i order = _mm512_load_si512(PixelOrder);
    const __m512i zero = _mm512_setzero_si512();
    for (INT y = top; y < bottom; y++) {
        uint32_t* row = out + (size_t)y * pitch;
        const BYTE* in = indices + (size_t)y * width;
        int x = 0;
        // pixel by pixel up to the first 64-byte boundary of the output
        for (; x < width && ((uintptr_t)(row + x) & 63) != 0; x++) row[x] = palette[in[x]];
        for (; x + 64 <= width; x += 64) {
            // (the zero-masking form: GCC 12 takes the plain one's undefined
            // register for an uninitialised variable)
            __m512i i = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, order, _mm512_loadu_si512(in + x));
            __mmask64 upper = _mm512_movepi8_mask(i);
            __m512i b = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(plane[0][0], i, plane[0][1]),
                                               _mm512_permutex2var_epi8(plane[0][2], i, plane[0][3]));
            __m512i g = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(plane[1][0], i, plane[1][1]),
                                               _mm512_permutex2var_epi8(plane[1][2], i, plane[1][3]));
            __m512i r = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(plane[2][0], i, plane[2][1]),
                                               _mm512_permutex2var_epi8(plane[2][2], i, plane[2][3]));
            __m512i bgLow = _mm512_unpacklo_epi8(b, g), bgHigh = _mm512_unpackhi_epi8(b, g);
            __m512i rLow = _mm512_unpacklo_epi8(r, zero), rHigh = _mm512_unpackhi_epi8(r, zero);
            _mm512_stream_si512((__m512i*)(row + x), _mm512_unpacklo_epi16(bgLow, rLow));
            _mm512_stream_si512((__m512i*)(row + x + 16), _mm512_unpackhi_epi16(bgLow, rLow));
            _mm512_stream_si512((__m512i*)(row + x + 32), _mm512_unpacklo_epi16(bgHigh, rHigh));
            _mm512_stream_si512((__m512i*)(row + x + 48), _mm512_unpackhi_epi16(bgHigh, rHigh));
        }
        for (; x < width; x++) row[x] = palette[in[x]];
    }
    _mm_sfence(); // the streamed stores are in memory before anyone is told of them
}

int GdiConvertRowsAvx512(uint32_t* out, int pitch, const Display* d, INT top, INT bottom, const uint32_t* palette) {
    if (!DisplayConvertAllowAvx512 || !HasAvx512Vbmi()) return 0;
    uint32_t high = 0;
    for (int i = 0; i < 256; i++) high |= palette[i];
    if (high >> 24) return 0;
    RowsAvx512(out, pitch, d->indices, d->width, top, bottom, palette);
    return 1;
}
#else
int GdiConvertRowsAvx512(uint32_t*, int, const Display*, INT, INT, const uint32_t*) { return 0; }
#endif
