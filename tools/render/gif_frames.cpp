// What each GIF frame carries besides its pixels: its delay, and for a
// true-colour screen, a colour table of at most 256 entries.

#include "render_tool.h"

int ToolGifFrameDelay(int index, int fps) {
    // Start of frame i in hundredths, rounded to nearest: (200 i + fps) / (2 fps).
    long long start = (200LL * index + fps) / (2LL * fps);
    long long next = (200LL * (index + 1) + fps) / (2LL * fps);
    return (int)(next - start);
}

int ToolQuantise(const uint32_t* pixels, size_t count, uint8_t* indices, uint32_t* map) {
    // Exact colours first: an open-addressed table of at most 256 colours.
    enum { Slots = 1024 };
    uint32_t keys[Slots];
    int16_t values[Slots];
    for (int i = 0; i < Slots; i++) values[i] = -1;
    int used = 0;
    uint32_t lastColour = 0;
    int lastIndex = -1;
    size_t i = 0;
    for (; i < count; i++) {
        uint32_t c = pixels[i] & 0xFFFFFF;
        if (c == lastColour && lastIndex >= 0) {
            indices[i] = (uint8_t)lastIndex;
            continue;
        }
        uint32_t slot = (c * 2654435761u) >> 22; // top 10 bits: 0..1023
        while (values[slot] >= 0 && keys[slot] != c) slot = (slot + 1) & (Slots - 1);
        if (values[slot] < 0) {
            if (used == 256) break; // too many colours for an exact map
            keys[slot] = c;
            values[slot] = (int16_t)used;
            map[used++] = c;
        }
        lastColour = c;
        lastIndex = values[slot];
        indices[i] = (uint8_t)lastIndex;
    }
    if (i == count) return used;
    // More than 256 colours: 8 levels of red and green, 4 of blue, with
    // black and white exact.
    for (int n = 0; n < 256; n++) {
        uint32_t r = (uint32_t)((n >> 5) & 7) * 255 / 7;
        uint32_t g = (uint32_t)((n >> 2) & 7) * 255 / 7;
        uint32_t b = (uint32_t)(n & 3) * 255 / 3;
        map[n] = (r << 16) | (g << 8) | b;
    }
    for (size_t k = 0; k < count; k++) {
        uint32_t c = pixels[k];
        uint32_t r = ((c >> 16) & 0xFF) * 7 + 127;
        uint32_t g = ((c >> 8) & 0xFF) * 7 + 127;
        uint32_t b = (c & 0xFF) * 3 + 127;
        indices[k] = (uint8_t)(((r / 255) << 5) | ((g / 255) << 2) | (b / 255));
    }
    return 256;
}

unsigned long long ToolGifSizeBound(int width, int height, int frames) {
    unsigned long long pixels = (unsigned long long)width * (unsigned long long)height;
    // Each code of at most 12 bits emits at least one pixel; the 8-bit code
    // table holds 4096 - 258 strings between clear codes; a clear code at
    // the start and the end code.
    unsigned long long codes = pixels + pixels / 3838 + 3;
    unsigned long long bytes = (codes * 12 + 7) / 8;
    // Sub-blocks of at most 255 bytes, each after its length byte; the
    // minimum code size before them and the empty block after them.
    unsigned long long data = bytes + (bytes + 254) / 255 + 2;
    // Graphics control extension (8), image descriptor (10), a local colour
    // table of 256 entries (768).
    unsigned long long frame = 8 + 10 + 768 + data;
    // Header and screen descriptor (13), the loop extension (19), trailer.
    return 13 + 19 + 1 + (unsigned long long)frames * frame;
}
