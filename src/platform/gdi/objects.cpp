// The table of GDI objects with their 16-bit handles, the stock objects,
// brushes, and deleting and selecting objects (fonts.cpp makes fonts).
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

// Hands out handles that are a slot's index plus GDI_OBJECT_BASE, so slot 5 is 0x4005, and turns a
// handle back into its record by a range check and a subtraction. A slot is empty when its type is
// GDI_FREE. Selecting raises an object's selection count and deselecting lowers it; that count
// decides whether DeleteObject frees the slot at once or leaves it to the last
// GdiObjectDeselected. Stock objects are made on first request and their handles kept in g_stock,
// which GdiObjectsReset clears together with the table.
static GdiObject g_objects[GDI_MAX_OBJECTS];
// Indexed by stock number. 0 means not made yet, or that making it failed, so the next request
// tries again.
static HGDIOBJ g_stock[DEFAULT_PALETTE + 1];

// GDI_FREE as the type accepts an object of any type; an empty slot is refused either way.
GdiObject* GdiObjectGetSelected(HGDIOBJ handle, int type) {
    if (handle < GDI_OBJECT_BASE || handle >= GDI_OBJECT_BASE + GDI_MAX_OBJECTS) return 0;
    GdiObject* o = &g_objects[handle - GDI_OBJECT_BASE];
    if (o->type == GDI_FREE) return 0;
    if (type != GDI_FREE && o->type != type) return 0;
    return o;
}

// Hiding a pending object keeps it from being selected again or deleted twice, while the dc that
// holds it can still draw with it.
GdiObject* GdiObjectGet(HGDIOBJ handle, int type) {
    GdiObject* o = GdiObjectGetSelected(handle, type);
    return (o && !o->deletePending) ? o : 0;
}

// The lowest empty slot is taken, so the handle of a freed object can come back for a new one.
// Zeroing leaves the new object unselected, not stock and not pending.
HGDIOBJ GdiObjectAllocate(int type) {
    for (int i = 0; i < GDI_MAX_OBJECTS; i++) {
        if (g_objects[i].type == GDI_FREE) {
            memset(&g_objects[i], 0, sizeof g_objects[i]);
            g_objects[i].type = type;
            return (HGDIOBJ)(GDI_OBJECT_BASE + i);
        }
    }
    return 0;
}

// Looks at neither the selection count nor the stock flag: callers decide whether the object may
// go.
void GdiObjectFree(HGDIOBJ handle) {
    if (handle < GDI_OBJECT_BASE || handle >= GDI_OBJECT_BASE + GDI_MAX_OBJECTS) return;
    GdiObject* o = &g_objects[handle - GDI_OBJECT_BASE];
    if (o->type == GDI_PALETTE) {
        // Must come before the slot is cleared: the system palette records owners by handle, and a
        // later palette in this slot would otherwise appear to own these entries.
        GdiPaletteReleaseEntries(handle);
        free(o->palette.entries);
        free(o->palette.systemIndex);
    }
    if (o->type == GDI_FONT) GdiFontRelease(o);
    memset(o, 0, sizeof *o);
}

void GdiObjectsReset() {
    for (int i = 0; i < GDI_MAX_OBJECTS; i++) {
        if (g_objects[i].type == GDI_PALETTE) {
            free(g_objects[i].palette.entries);
            free(g_objects[i].palette.systemIndex);
        }
    }
    memset(g_objects, 0, sizeof g_objects);
    memset(g_stock, 0, sizeof g_stock);
    GdiFontsReset();
}

void GdiObjectSelected(HGDIOBJ handle) {
    if (handle < GDI_OBJECT_BASE || handle >= GDI_OBJECT_BASE + GDI_MAX_OBJECTS) return;
    GdiObject* o = &g_objects[handle - GDI_OBJECT_BASE];
    if (o->type != GDI_FREE) o->selections++;
}

// A handle outside the table, such as 0, is ignored, so a caller may pass whatever was selected
// before.
void GdiObjectDeselected(HGDIOBJ handle) {
    if (handle < GDI_OBJECT_BASE || handle >= GDI_OBJECT_BASE + GDI_MAX_OBJECTS) return;
    GdiObject* o = &g_objects[handle - GDI_OBJECT_BASE];
    if (o->type == GDI_FREE) return;
    if (o->selections > 0) o->selections--;
    if (o->selections == 0 && o->deletePending) GdiObjectFree(handle);
}

static HGDIOBJ MakeStockBrush(COLORREF colour, int null) {
    HGDIOBJ h = GdiObjectAllocate(GDI_BRUSH);
    if (!h) return 0;
    GdiObject* o = &g_objects[h - GDI_OBJECT_BASE];
    o->stock = 1;
    o->brush.colour = colour;
    o->brush.null = null;
    return h;
}

static HGDIOBJ MakeStockSimple(int type, COLORREF colour) {
    HGDIOBJ h = GdiObjectAllocate(type);
    if (!h) return 0;
    GdiObject* o = &g_objects[h - GDI_OBJECT_BASE];
    o->stock = 1;
    o->penColour = colour;
    return h;
}

static HGDIOBJ MakeStockFont() {
    HGDIOBJ h = GdiObjectAllocate(GDI_FONT);
    if (!h) return 0;
    GdiObject* o = &g_objects[h - GDI_OBJECT_BASE];
    o->stock = 1;
    LOGFONT font;
    GdiSystemFont(&font);
    GdiFontInit(o, &font);
    return h;
}

static HGDIOBJ MakeDefaultPalette() {
    HGDIOBJ h = GdiObjectAllocate(GDI_PALETTE);
    if (!h) return 0;
    GdiObject* o = &g_objects[h - GDI_OBJECT_BASE];
    o->stock = 1;
    o->palette.count = 20;
    o->palette.entries = (PALETTEENTRY*)calloc(20, sizeof(PALETTEENTRY));
    o->palette.systemIndex = (INT*)calloc(20, sizeof(INT));
    if (!o->palette.entries || !o->palette.systemIndex) {
        // free accepts a null pointer, so this also cleans up when only one of the two arrays was
        // allocated.
        GdiObjectFree(h);
        return 0;
    }
    uint32_t statics[256];
    GdiStaticColours(statics);
    for (int i = 0; i < 20; i++) {
        // Entries 0-9 map to themselves and 10-19 to the top of the system palette: 10 gives 246,
        // 19 gives 255.
        int system = i < 10 ? i : 236 + i;
        uint32_t c = statics[system];
        o->palette.entries[i].peRed = (BYTE)(c >> 16);
        o->palette.entries[i].peGreen = (BYTE)(c >> 8);
        o->palette.entries[i].peBlue = (BYTE)c;
        o->palette.entries[i].peFlags = 0;
        o->palette.systemIndex[i] = system;
    }
    // Set here because RealizePalette returns early for stock palettes; GdiLogicalToDevice can
    // then use the indices above directly.
    o->palette.realized = 1;
    return h;
}

HGDIOBJ GetStockObject(INT index) {
    if (index < 0 || index > DEFAULT_PALETTE) return 0;
    if (!DisplayGet()) return 0;
    if (g_stock[index]) return g_stock[index];
    HGDIOBJ h = 0;
    switch (index) {
    case WHITE_BRUSH: h = MakeStockBrush(RGB(255, 255, 255), 0); break;
    case LTGRAY_BRUSH: h = MakeStockBrush(RGB(192, 192, 192), 0); break;
    case GRAY_BRUSH: h = MakeStockBrush(RGB(128, 128, 128), 0); break;
    case DKGRAY_BRUSH: h = MakeStockBrush(RGB(64, 64, 64), 0); break;
    case BLACK_BRUSH: h = MakeStockBrush(RGB(0, 0, 0), 0); break;
    case NULL_BRUSH: h = MakeStockBrush(0, 1); break;
    case WHITE_PEN: h = MakeStockSimple(GDI_PEN, RGB(255, 255, 255)); break;
    case BLACK_PEN: h = MakeStockSimple(GDI_PEN, RGB(0, 0, 0)); break;
    case NULL_PEN: h = MakeStockSimple(GDI_PEN, 0); break;
    case SYSTEM_FONT: h = MakeStockFont(); break;
    case DEFAULT_PALETTE: h = MakeDefaultPalette(); break;
    default: return 0; // indices 9 to 12 and 14 name no object here
    }
    g_stock[index] = h;
    return h;
}

HPALETTE GdiDefaultPalette() { return GetStockObject(DEFAULT_PALETTE); }

HBRUSH CreateSolidBrush(COLORREF colour) {
    if (!DisplayGet()) return 0;
    HGDIOBJ h = GdiObjectAllocate(GDI_BRUSH);
    if (!h) return 0;
    // The null flag is still 0 from the allocation, so fills with this brush do draw.
    g_objects[h - GDI_OBJECT_BASE].brush.colour = colour;
    return h;
}

BOOL DeleteObject(HGDIOBJ object) {
    // A second DeleteObject on a pending object finds nothing here and returns FALSE.
    GdiObject* o = GdiObjectGet(object, GDI_FREE);
    if (!o) return FALSE;
    if (o->stock) return TRUE; // stock objects stay for the life of the display
    if (o->selections > 0) {
        // Still selected into a device context: it goes when it is deselected.
        o->deletePending = 1;
        return TRUE;
    }
    GdiObjectFree(object);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    GdiDC* d = GdiDCGet(dc);
    GdiObject* o = GdiObjectGet(object, GDI_FREE);
    if (!d || !o) return 0;
    HGDIOBJ* slot = 0;
    switch (o->type) {
    case GDI_BRUSH: slot = &d->brush; break;
    case GDI_PEN: slot = &d->pen; break;
    case GDI_FONT: slot = &d->font; break;
    default: return 0; // palettes are selected with SelectPalette
    }
    HGDIOBJ previous = *slot;
    if (previous == object) return previous;
    GdiObjectSelected(object);
    *slot = object;
    // May free the previous object if its deletion was pending. The handle is still returned, but
    // GdiObjectGet then refuses it until the slot is used again.
    GdiObjectDeselected(previous);
    return previous;
}
