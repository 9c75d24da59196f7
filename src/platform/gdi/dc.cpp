// Device contexts: the table with their 16-bit handles, what each has
// selected, the part of the screen each may draw into, and the device's
// capabilities.
//
// A window's device context has its origin at the top left of the window's
// client area. It draws only where the window can be seen: inside its client
// area, inside the client areas of its parents, on the screen, and not under
// a visible top-level window above it (nor under siblings above a child with
// WS_CLIPSIBLINGS, nor under the children of a window with WS_CLIPCHILDREN).
// A window that is not shown still draws into its place on the screen
// (under the windows above it): a window is hidden before it receives
// WM_DESTROY, and what it draws then, such as the saver blacking out the
// screen as it ends, is the last thing on the screen. The region is worked
// out at every drawing call, so a window that moved after GetDC draws where
// it is now.
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/platform.h"

static GdiDC g_dcs[GDI_MAX_DCS];

GdiDC* GdiDCGet(HDC dc) {
    if (dc < GDI_DC_BASE || dc >= GDI_DC_BASE + GDI_MAX_DCS) return 0;
    GdiDC* d = &g_dcs[dc - GDI_DC_BASE];
    return d->used ? d : 0;
}

void GdiDCsReset() { memset(g_dcs, 0, sizeof g_dcs); }

HDC GetDC(HWND window) {
    if (!DisplayGet()) return 0;
    if (window != 0 && !IsWindow(window)) return 0;
    for (int i = 0; i < GDI_MAX_DCS; i++) {
        GdiDC* d = &g_dcs[i];
        if (d->used) continue;
        memset(d, 0, sizeof *d);
        d->used = 1;
        d->window = window;
        d->palette = GdiDefaultPalette();
        d->brush = GetStockObject(WHITE_BRUSH);
        d->pen = GetStockObject(BLACK_PEN);
        d->font = GetStockObject(SYSTEM_FONT);
        d->textColour = RGB(0, 0, 0);
        d->backgroundColour = RGB(255, 255, 255);
        d->backgroundMode = OPAQUE;
        GdiObjectSelected(d->palette);
        GdiObjectSelected(d->brush);
        GdiObjectSelected(d->pen);
        GdiObjectSelected(d->font);
        return (HDC)(GDI_DC_BASE + i);
    }
    return 0; // every device context is in use
}

HDC GetWindowDC(HWND window) {
    if (window == 0) return GetDC(0);
    HDC dc = GetDC(window);
    GdiDC* d = GdiDCGet(dc);
    if (d) d->wholeWindow = 1;
    return dc;
}

INT ReleaseDC(HWND window, HDC dc) {
    GdiDC* d = GdiDCGet(dc);
    if (!d || d->window != window) return 0;
    GdiObjectDeselected(d->palette);
    GdiObjectDeselected(d->brush);
    GdiObjectDeselected(d->pen);
    GdiObjectDeselected(d->font);
    memset(d, 0, sizeof *d);
    return 1;
}

INT GetDeviceCaps(HDC dc, INT index) {
    Display* display = DisplayGet();
    if (!display || !GdiDCGet(dc)) return 0;
    int mode = display->mode;
    switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return 1;                                                // a raster display
    case HORZSIZE: return (INT)(display->width * 254 / (PlatformDpi() * 10)); // millimetres at the screen's DPI
    case VERTSIZE: return (INT)(display->height * 254 / (PlatformDpi() * 10));
    case HORZRES: return display->width;
    case VERTRES: return display->height;
    case BITSPIXEL: return mode == 4 ? 1 : mode == 8 ? 8 : 24; // a VGA counts its bits per plane
    case PLANES: return mode == 4 ? 4 : 1;
    case NUMCOLORS: return mode == 4 ? 16 : mode == 8 ? 20 : -1;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHDIB | (mode == 8 ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return PlatformDpi();
    case SIZEPALETTE: return mode == 8 ? 256 : 0;
    case NUMRESERVED: return mode == 8 ? 20 : 0;
    case COLORRES: return mode == 8 ? 18 : mode == 4 ? 6 : 24; // bits of colour a palette entry can hold
    default: return 0;
    }
}

// Take `cut` out of the region.
static void Subtract(GdiRegion* region, const RECT* cut) {
    RECT out[GDI_MAX_CLIP_RECTS];
    int n = 0;
    for (int i = 0; i < region->count; i++) {
        RECT r = region->rects[i];
        RECT overlap = r;
        if (!GdiIntersect(&overlap, cut)) {
            if (n < GDI_MAX_CLIP_RECTS) out[n++] = r;
            continue;
        }
        // The parts above, below, left and right of the overlap. A region
        // too fragmented to hold them loses the smallest pieces: drawing too
        // little is better than drawing over a window.
        RECT pieces[4] = {
            {r.left, r.top, r.right, overlap.top},
            {r.left, overlap.bottom, r.right, r.bottom},
            {r.left, overlap.top, overlap.left, overlap.bottom},
            {overlap.right, overlap.top, r.right, overlap.bottom},
        };
        for (int k = 0; k < 4; k++)
            if (pieces[k].left < pieces[k].right && pieces[k].top < pieces[k].bottom && n < GDI_MAX_CLIP_RECTS)
                out[n++] = pieces[k];
    }
    memcpy(region->rects, out, n * sizeof(RECT));
    region->count = n;
}

static int IsChildStyle(HWND w) { return (GetWindowLong(w, GWL_STYLE) & WS_CHILD) != 0; }

// Take out of the region every visible window above `w` among its siblings.
static void SubtractAbove(GdiRegion* region, HWND w) {
    int guard = 0;
    for (HWND above = GetWindow(w, GW_HWNDPREV); above && guard < 4096;
         above = GetWindow(above, GW_HWNDPREV), guard++) {
        if (!IsWindowVisible(above)) continue;
        RECT r;
        GetWindowRect(above, &r);
        Subtract(region, &r);
        if (region->count == 0) return;
    }
}

int GdiDCRegion(HDC dc, GdiRegion* region) {
    Display* display = DisplayGet();
    GdiDC* d = GdiDCGet(dc);
    if (!display || !d) return 0;
    RECT screen = {0, 0, display->width, display->height};
    region->originX = 0;
    region->originY = 0;
    region->count = 1;
    region->rects[0] = screen;
    HWND window = d->window;
    if (window == 0 || window == GetDesktopWindow()) return 1;
    if (!IsWindow(window)) return 0;
    region->count = 0;

    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    RECT client;
    GetClientRect(window, &client);
    if (d->wholeWindow) {
        RECT whole;
        GetWindowRect(window, &whole);
        origin = {whole.left, whole.top};
        client = {0, 0, (INT)(whole.right - whole.left), (INT)(whole.bottom - whole.top)};
    }
    RECT r = {origin.x, origin.y, (INT)(origin.x + client.right), (INT)(origin.y + client.bottom)};
    region->originX = origin.x;
    region->originY = origin.y;
    if (!GdiIntersect(&r, &screen)) return 1;
    // Children draw only inside their parents' client areas.
    int guard = 0;
    for (HWND w = window; IsChildStyle(w) && guard < 64; guard++) {
        HWND parent = GetParent(w);
        if (!parent || parent == GetDesktopWindow()) break;
        POINT p = {0, 0};
        ClientToScreen(parent, &p);
        RECT pc;
        GetClientRect(parent, &pc);
        RECT pr = {p.x, p.y, (INT)(p.x + pc.right), (INT)(p.y + pc.bottom)};
        if (!GdiIntersect(&r, &pr)) return 1;
        w = parent;
    }
    region->count = 1;
    region->rects[0] = r;

    if (GetWindowLong(window, GWL_STYLE) & WS_CLIPCHILDREN) {
        guard = 0;
        for (HWND c = GetWindow(window, GW_CHILD); c && guard < 4096; c = GetWindow(c, GW_HWNDNEXT), guard++) {
            if (!IsWindowVisible(c)) continue;
            RECT cr;
            GetWindowRect(c, &cr);
            Subtract(region, &cr);
        }
    }
    guard = 0;
    for (HWND w = window; w && region->count > 0 && guard < 64; guard++) {
        if (!IsChildStyle(w)) {
            SubtractAbove(region, w);
            break;
        }
        if (GetWindowLong(w, GWL_STYLE) & WS_CLIPSIBLINGS) SubtractAbove(region, w);
        w = GetParent(w);
    }
    return 1;
}
