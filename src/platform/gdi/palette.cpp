// Logical palettes, the system palette of the 256-colour device, realising
// and animating palettes, and turning colour values into device values.
//
// The system palette has 256 entries: 0-9 and 246-255 hold the static
// colours and never change; 10-245 are free for the palette realised in the
// foreground. Realising a palette takes free entries from 10 up, in the order
// of its logical entries, for every entry marked PC_RESERVED or
// PC_NOCOLLAPSE, and for every other entry whose colour is not there yet.
// Realising another palette in the foreground (the default palette too)
// gives the entries of the earlier one back first, as do unrealising and
// deleting it. An entry given back turns black again, as the free entries
// start, so that a program that restores the previous palette as it ends
// leaves the system palette as it found it.
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

enum : HPALETTE { OWNER_FREE = 0, OWNER_STATIC = 0xFFFF };
enum : int { FIRST_FREE = 10, LAST_FREE = 245 };

static HPALETTE g_owner[256];
static BYTE g_reserved[256]; // taken for an entry marked PC_RESERVED: animated, never shared

static int IsStaticIndex(int i) { return i < FIRST_FREE || i > LAST_FREE; }

void GdiSystemPaletteReset() {
    Display* d = DisplayGet();
    if (!d) return;
    memset(d->systemPalette, 0, sizeof d->systemPalette);
    memset(g_owner, 0, sizeof g_owner);
    memset(g_reserved, 0, sizeof g_reserved);
    if (d->mode == 4) {
        memcpy(d->systemPalette, GdiVgaColours(), 16 * sizeof(uint32_t));
        return;
    }
    GdiStaticColours(d->systemPalette);
    for (int i = 0; i < 256; i++)
        if (IsStaticIndex(i)) g_owner[i] = OWNER_STATIC;
}

int GdiNearest(const uint32_t* colours, int count, uint32_t xrgb) {
    int r = (xrgb >> 16) & 0xFF, g = (xrgb >> 8) & 0xFF, b = xrgb & 0xFF;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; i++) {
        int dr = (int)((colours[i] >> 16) & 0xFF) - r;
        int dg = (int)((colours[i] >> 8) & 0xFF) - g;
        int db = (int)(colours[i] & 0xFF) - b;
        long distance = (long)dr * dr + (long)dg * dg + (long)db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

// Nearest of the static system entries and those owned by alsoOwner that
// are not animated.
static int NearestSystem(uint32_t xrgb, HPALETTE alsoOwner) {
    Display* d = DisplayGet();
    uint32_t colours[256];
    int index[256];
    int n = 0;
    for (int i = 0; i < 256; i++) {
        if (g_owner[i] == OWNER_STATIC || (alsoOwner && g_owner[i] == alsoOwner && !g_reserved[i])) {
            colours[n] = d->systemPalette[i];
            index[n] = i;
            n++;
        }
    }
    return n ? index[GdiNearest(colours, n, xrgb)] : 0;
}

static uint32_t EntryXRGB(const PALETTEENTRY* e) { return GdiXRGB(e->peRed, e->peGreen, e->peBlue); }

static HPALETTE DCPalette(const GdiDC* dc) {
    if (dc && GdiObjectGetSelected(dc->palette, GDI_PALETTE)) return dc->palette;
    return GdiDefaultPalette();
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || !DisplayGet()) return 0;
    if (palette->palVersion != 0x300 || palette->palNumEntries == 0) return 0;
    WORD count = palette->palNumEntries;
    HGDIOBJ h = GdiObjectAllocate(GDI_PALETTE);
    if (!h) return 0;
    GdiObject* o = GdiObjectGet(h, GDI_PALETTE);
    o->palette.count = count;
    o->palette.entries = (PALETTEENTRY*)malloc(count * sizeof(PALETTEENTRY));
    o->palette.systemIndex = (INT*)malloc(count * sizeof(INT));
    if (!o->palette.entries || !o->palette.systemIndex) {
        GdiObjectFree(h);
        return 0;
    }
    memcpy(o->palette.entries, palette->palPalEntry, count * sizeof(PALETTEENTRY));
    for (int i = 0; i < count; i++) o->palette.systemIndex[i] = -1;
    o->palette.realized = 0;
    return h;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
    GdiDC* d = GdiDCGet(dc);
    if (!d || !GdiObjectGet(palette, GDI_PALETTE)) return 0;
    HPALETTE previous = d->palette;
    d->paletteBackground = background ? 1 : 0;
    if (previous == palette) return previous;
    GdiObjectSelected(palette);
    d->palette = palette;
    GdiObjectDeselected(previous);
    return previous;
}

void GdiPaletteReleaseEntries(HPALETTE palette) {
    Display* display = DisplayGet();
    int colours = 0;
    for (int i = FIRST_FREE; i <= LAST_FREE; i++) {
        if (g_owner[i] != palette) continue;
        g_owner[i] = OWNER_FREE;
        g_reserved[i] = 0;
        if (display && display->systemPalette[i] != 0) {
            display->systemPalette[i] = 0;
            colours = 1;
        }
    }
    if (colours) DisplayMarkPalette();
    GdiObject* o = GdiObjectGetSelected(palette, GDI_PALETTE);
    if (o && !o->stock) o->palette.realized = 0;
}

// Give back the free entries of every palette but `keep`.
static void ReleaseOthers(HPALETTE keep) {
    HPALETTE released[256];
    int n = 0;
    for (int i = FIRST_FREE; i <= LAST_FREE; i++) {
        HPALETTE owner = g_owner[i];
        if (owner == OWNER_FREE || owner == keep) continue;
        int seen = 0;
        for (int k = 0; k < n; k++) seen |= released[k] == owner;
        if (!seen) released[n++] = owner;
    }
    for (int k = 0; k < n; k++) GdiPaletteReleaseEntries(released[k]);
}

static int TakeFree() {
    for (int i = FIRST_FREE; i <= LAST_FREE; i++)
        if (g_owner[i] == OWNER_FREE) return i;
    return -1;
}

UINT RealizePalette(HDC dc) {
    GdiDC* d = GdiDCGet(dc);
    Display* display = DisplayGet();
    if (!d || !display) return 0;
    HPALETTE handle = DCPalette(d);
    GdiObject* o = GdiObjectGetSelected(handle, GDI_PALETTE);
    if (!o || display->mode != 8) return 0; // only the palette device has a system palette
    if (!d->paletteBackground) ReleaseOthers(handle);
    if (o->stock || o->palette.realized) return 0;

    GdiPalette* p = &o->palette;
    UINT changed = 0;
    int colours = 0;
    for (int i = 0; i < p->count; i++) {
        const PALETTEENTRY* e = &p->entries[i];
        uint32_t want = EntryXRGB(e);
        int system = -1;
        if (e->peFlags & PC_EXPLICIT) {
            system = (e->peRed | (e->peGreen << 8)) & 0xFF;
        } else if (e->peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) {
            system = TakeFree();
            if (system >= 0) {
                g_owner[system] = handle;
                g_reserved[system] = (e->peFlags & PC_RESERVED) ? 1 : 0;
                if (display->systemPalette[system] != want) colours = 1;
                display->systemPalette[system] = want;
            }
        } else {
            for (int s = 0; s < 256 && system < 0; s++)
                if ((g_owner[s] == OWNER_STATIC || (g_owner[s] == handle && !g_reserved[s])) &&
                    display->systemPalette[s] == want)
                    system = s;
            if (system < 0) {
                system = TakeFree();
                if (system >= 0) {
                    g_owner[system] = handle;
                    if (display->systemPalette[system] != want) colours = 1;
                    display->systemPalette[system] = want;
                }
            }
        }
        // No free entry left: the entry draws with the nearest colour that
        // does not move (a static one, or one of this palette's entries that
        // is not animated), and animating it changes nothing on screen.
        if (system < 0) system = NearestSystem(want, handle);
        if (p->systemIndex[i] != system) changed++;
        p->systemIndex[i] = system;
    }
    p->realized = 1;
    if (colours) DisplayMarkPalette();
    return changed;
}

void AnimatePalette(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries) {
    GdiObject* o = GdiObjectGet(palette, GDI_PALETTE);
    Display* display = DisplayGet();
    if (!o || !display || !entries || o->stock) return;
    GdiPalette* p = &o->palette;
    GdiRatesStep();
    int colours = 0;
    for (UINT k = 0; k < count; k++) {
        UINT i = first + k;
        if (i >= p->count) break;
        PALETTEENTRY* e = &p->entries[i];
        if (!(e->peFlags & PC_RESERVED)) continue;
        e->peRed = entries[k].peRed;
        e->peGreen = entries[k].peGreen;
        e->peBlue = entries[k].peBlue;
        if (display->mode != 8 || !p->realized) continue;
        int system = p->systemIndex[i];
        if (system < 0 || g_owner[system] != palette || !g_reserved[system]) continue;
        uint32_t want = EntryXRGB(e);
        if (display->systemPalette[system] != want) {
            display->systemPalette[system] = want;
            colours = 1;
        }
    }
    if (colours) DisplayMarkPalette();
}

UINT GetPaletteEntries(HPALETTE palette, UINT first, UINT count, PALETTEENTRY* entries) {
    GdiObject* o = GdiObjectGet(palette, GDI_PALETTE);
    if (!o) return 0;
    if (!entries) return o->palette.count;
    if (first >= o->palette.count) return 0;
    if (count > o->palette.count - first) count = o->palette.count - first;
    memcpy(entries, o->palette.entries + first, count * sizeof(PALETTEENTRY));
    return count;
}

BOOL UnrealizeObject(HGDIOBJ object) {
    GdiObject* o = GdiObjectGet(object, GDI_FREE);
    if (!o) return FALSE;
    if (o->type == GDI_PALETTE && !o->stock) {
        GdiPaletteReleaseEntries(object);
        for (int i = 0; i < o->palette.count; i++) o->palette.systemIndex[i] = -1;
    }
    return TRUE;
}

int PaletteSystemIndex(HPALETTE palette, UINT entry) {
    GdiObject* o = GdiObjectGet(palette, GDI_PALETTE);
    Display* display = DisplayGet();
    if (!o || !display || display->mode != 8) return -1;
    if (entry >= o->palette.count || !o->palette.realized) return -1;
    return o->palette.systemIndex[entry];
}

uint32_t GdiLogicalColour(const GdiDC* dc, UINT entry) {
    GdiObject* o = GdiObjectGetSelected(DCPalette(dc), GDI_PALETTE);
    if (!o) return 0;
    if (entry >= o->palette.count) entry = 0;
    return EntryXRGB(&o->palette.entries[entry]);
}

uint32_t GdiLogicalToDevice(const GdiDC* dc, UINT entry) {
    Display* display = DisplayGet();
    HPALETTE handle = DCPalette(dc);
    GdiObject* o = GdiObjectGetSelected(handle, GDI_PALETTE);
    if (!display || !o) return 0;
    if (entry >= o->palette.count) entry = 0;
    uint32_t xrgb = EntryXRGB(&o->palette.entries[entry]);
    switch (display->mode) {
    case 24: return xrgb;
    case 4: return (uint32_t)GdiNearest(GdiVgaColours(), 16, xrgb);
    default:
        if (o->palette.realized && o->palette.systemIndex[entry] >= 0) return (uint32_t)o->palette.systemIndex[entry];
        return (uint32_t)NearestSystem(xrgb, 0);
    }
}

uint32_t GdiResolveColour(const GdiDC* dc, COLORREF colour) {
    Display* display = DisplayGet();
    if (!display) return 0;
    uint32_t xrgb = GdiColourRefToXRGB(colour);
    switch (colour >> 24) {
    case 1: // PALETTEINDEX: an entry of the selected logical palette
        return GdiLogicalToDevice(dc, LOWORD(colour));
    case 2: // PALETTERGB: the nearest entry of the selected logical palette
        if (display->mode == 8) {
            GdiObject* o = GdiObjectGetSelected(DCPalette(dc), GDI_PALETTE);
            if (o) {
                uint32_t colours[256];
                int n = o->palette.count < 256 ? o->palette.count : 256;
                for (int i = 0; i < n; i++) colours[i] = EntryXRGB(&o->palette.entries[i]);
                return GdiLogicalToDevice(dc, (UINT)GdiNearest(colours, n, xrgb));
            }
        }
        break;
    default: break;
    }
    switch (display->mode) {
    case 24: return xrgb;
    case 4: return (uint32_t)GdiNearest(GdiVgaColours(), 16, xrgb);
    default: return (uint32_t)NearestSystem(xrgb, 0); // plain colours: the nearest static one
    }
}

uint32_t GdiNearestForBitmap(const GdiDC* dc, uint32_t xrgb) {
    Display* display = DisplayGet();
    if (!display) return 0;
    switch (display->mode) {
    case 24: return xrgb;
    case 4: return (uint32_t)GdiNearest(GdiVgaColours(), 16, xrgb);
    default: {
        HPALETTE handle = DCPalette(dc);
        GdiObject* o = GdiObjectGetSelected(handle, GDI_PALETTE);
        return (uint32_t)NearestSystem(xrgb, (o && o->palette.realized && !o->stock) ? handle : 0);
    }
    }
}
