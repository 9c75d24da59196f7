// String services: the string table, and the string functions on the
// Windows 3.1 ANSI character set. Upper-casing maps 'a' to 'z' and 0xE0 to
// 0xFE, except 0xF7 (the division sign), down by 0x20; lower-casing is the
// reverse; no other character changes. Case-insensitive comparison compares
// the upper-cased characters as unsigned bytes.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

static const StringResource* g_strings = nullptr;
static int g_stringCount = 0;

void PlatformSetStringTable(const StringResource* strings, int count) {
    g_strings = count > 0 ? strings : nullptr;
    g_stringCount = strings ? count : 0;
}

INT LoadString(HINSTANCE instance, UINT id, LPSTR buffer, INT capacity) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;
    for (int i = 0; i < g_stringCount; i++) {
        if (g_strings[i].id != id || !g_strings[i].text) continue;
        size_t n = strlen(g_strings[i].text);
        if (n > (size_t)(capacity - 1)) n = (size_t)(capacity - 1);
        memcpy(buffer, g_strings[i].text, n);
        buffer[n] = 0;
        return (INT)n;
    }
    return 0;
}

static BYTE Upper(BYTE c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return (BYTE)(c - 0x20);
    return c;
}

static BYTE Lower(BYTE c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return (BYTE)(c + 0x20);
    return c;
}

static int Sign(int d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

INT lstrcmpi(LPCSTR a, LPCSTR b) {
    const BYTE* p = (const BYTE*)(a ? a : "");
    const BYTE* q = (const BYTE*)(b ? b : "");
    for (;; p++, q++) {
        int d = (int)Upper(*p) - (int)Upper(*q);
        if (d || !*p) return (INT)Sign(d);
    }
}

INT lstrcmp(LPCSTR a, LPCSTR b) {
    const BYTE* p = (const BYTE*)(a ? a : "");
    const BYTE* q = (const BYTE*)(b ? b : "");
    for (;; p++, q++) {
        int d = (int)*p - (int)*q;
        if (d || !*p) return (INT)Sign(d);
    }
}

INT lstrlen(LPCSTR text) {
    if (!text) return 0;
    size_t n = strlen(text);
    return (INT)(n > 0x7FFF ? 0x7FFF : n);
}

LPSTR lstrcpy(LPSTR to, LPCSTR from) {
    if (!to) return to;
    if (!from) from = "";
    memmove(to, from, strlen(from) + 1);
    return to;
}

// A pointer whose upper bits are zero carries one character in its low
// byte: the converted character comes back the same way.
LPSTR AnsiUpper(LPSTR text) {
    if (IS_INTRESOURCE(text)) return (LPSTR)(uintptr_t)Upper((BYTE)(uintptr_t)text);
    for (BYTE* p = (BYTE*)text; *p; p++) *p = Upper(*p);
    return text;
}

LPSTR AnsiLower(LPSTR text) {
    if (IS_INTRESOURCE(text)) return (LPSTR)(uintptr_t)Lower((BYTE)(uintptr_t)text);
    for (BYTE* p = (BYTE*)text; *p; p++) *p = Lower(*p);
    return text;
}

void OutputDebugString(LPCSTR text) {
    if (!text) return;
    fputs(text, stderr);
    fflush(stderr);
}
