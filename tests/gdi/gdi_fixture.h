// Small pieces shared by the GDI tests: logical palettes with chosen
// colours, one-row bitmap headers with palette-index colour tables, and a
// fixture that holds the screen's device context.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/win16.h"
#include "support/harness.h"

// A logical palette block: version 0x300, then `count` entries.
struct LogPaletteBlock {
    std::vector<BYTE> bytes;
    LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(bytes.data()); }
    PALETTEENTRY* entries() { return get()->palPalEntry; }
};

inline LogPaletteBlock MakeLogPalette(int count, BYTE flags) {
    LogPaletteBlock b;
    b.bytes.assign(4 + 4 * count, 0);
    b.get()->palVersion = 0x300;
    b.get()->palNumEntries = (WORD)count;
    for (int i = 0; i < count; i++) b.entries()[i].peFlags = flags;
    return b;
}

// A colour for entry e that differs from every static colour and from every
// other entry: red e, green 255 - e, blue 37.
inline PALETTEENTRY EntryColour(int e, BYTE flags = PC_RESERVED) {
    PALETTEENTRY p = {(BYTE)e, (BYTE)(255 - e), 37, flags};
    return p;
}
inline uint32_t Xrgb(const PALETTEENTRY& p) {
    return ((uint32_t)p.peRed << 16) | ((uint32_t)p.peGreen << 8) | p.peBlue;
}

// The saver's kind of bitmap header: 8 bits per pixel, `width` wide,
// `height` rows (positive: bottom-up), a colour table of `colours` 16-bit
// entries right after the 40-byte header.
struct DibHeader {
    std::vector<BYTE> bytes;
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    uint16_t* palTable() { return reinterpret_cast<uint16_t*>(bytes.data() + 40); }
    BYTE* rgbTable() { return bytes.data() + 40; }
};

inline DibHeader MakeDibHeader(LONG width, LONG height, int colours, UINT use = DIB_PAL_COLORS) {
    DibHeader h;
    h.bytes.assign(40 + 4 * 256, 0);
    BITMAPINFOHEADER* bi = &h.get()->bmiHeader;
    bi->biSize = 40;
    bi->biWidth = width;
    bi->biHeight = height;
    bi->biPlanes = 1;
    bi->biBitCount = 8;
    bi->biCompression = BI_RGB;
    bi->biClrUsed = (DWORD)colours;
    if (use == DIB_PAL_COLORS)
        for (int i = 0; i < colours; i++) h.palTable()[i] = (uint16_t)i;
    return h;
}

// A platform with the screen's device context and, when asked, a realised
// palette of 235 reserved entries coloured by EntryColour.
class GdiTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        dc = GetDC(0);
        ASSERT_NE(dc, 0);
    }
    void TearDown() override {
        if (dc) ReleaseDC(0, dc);
        PlatformTest::TearDown();
    }
    void Restart(INT width, INT height, int mode) {
        if (dc) ReleaseDC(0, dc);
        StartPlatform(width, height, mode);
        dc = GetDC(0);
        ASSERT_NE(dc, 0);
    }
    // Create, select and realise the saver's kind of palette.
    void UseSaverPalette(int count = 235) {
        log = MakeLogPalette(count, PC_RESERVED);
        for (int e = 0; e < count; e++) log.entries()[e] = EntryColour(e);
        palette = CreatePalette(log.get());
        ASSERT_NE(palette, 0);
        previous = SelectPalette(dc, palette, FALSE);
        ASSERT_NE(previous, 0);
        realized = RealizePalette(dc);
    }
    // Index byte of the framebuffer at a pixel (palette modes).
    BYTE IndexAt(INT x, INT y) {
        Display* d = DisplayGet();
        return d->indices[(size_t)y * d->width + x];
    }

    HDC dc = 0;
    LogPaletteBlock log;
    HPALETTE palette = 0;
    HPALETTE previous = 0;
    UINT realized = 0;
};
