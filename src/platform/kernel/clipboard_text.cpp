// The clipboard's text, for the back ends' clipboard hooks: what the edit
// boxes copy (Windows-1252) as the bytes other programs read, and back.
// Desktops exchange UTF-8 (SDL's clipboard, Wayland's
// text/plain;charset=utf-8 and the X11 names Xwayland and older clients
// offer); X11's STRING is ISO 8859-1. Line ends go as they are (the edit
// boxes paste the first line only). The back ends move the bytes.
#include <cstring>

#include "platform/platform.h"

// The code page's byte of a Unicode character; '?' for one it lacks.
static char AnsiOf(DWORD character) {
    int code = PlatformAnsiOfUnicode(character);
    return code < 0 ? '?' : (char)code;
}

size_t PlatformClipboardBytes(const char* text, int latin1, char* out) {
    size_t k = 0;
    for (const BYTE* p = (const BYTE*)text; *p; p++) {
        DWORD u = PlatformUnicodeOfAnsi(*p);
        if (!u) u = '?'; // the five codes that stand for no character
        if (latin1) {
            out[k++] = u <= 0xFF ? (char)u : '?';
        } else if (u < 0x80) {
            out[k++] = (char)u;
        } else if (u < 0x800) {
            out[k++] = (char)(0xC0 | (u >> 6));
            out[k++] = (char)(0x80 | (u & 0x3F));
        } else {
            out[k++] = (char)(0xE0 | (u >> 12));
            out[k++] = (char)(0x80 | ((u >> 6) & 0x3F));
            out[k++] = (char)(0x80 | (u & 0x3F));
        }
    }
    return k;
}

int PlatformClipboardText(const char* bytes, size_t length, int latin1, char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    const BYTE* p = (const BYTE*)bytes;
    const BYTE* end = p + length;
    int n = 0;
    while (p < end && *p && n < capacity - 1) {
        if (latin1) {
            buffer[n++] = AnsiOf(*p++);
            continue;
        }
        // one character: its lead byte says how many continuation bytes follow
        DWORD u = *p;
        int more = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0, got = 0;
        if (more) u &= 0x3Fu >> more;
        p++;
        for (; got < more && p < end && (*p & 0xC0) == 0x80; got++) u = (u << 6) | (*p++ & 0x3F);
        // a continuation byte without its lead, or a lead without all of
        // its continuation, is no character
        buffer[n++] = (u >= 0x80 && u < 0xC0 && !more) || got < more ? '?' : AnsiOf(u);
    }
    buffer[n] = 0;
    return n;
}
