// The Wayland back end: the saver's screen is the box of every output in
// the compositor's logical layout (as on X11 with several monitors), shown
// as one overlay-layer surface per output (zwlr_layer_shell_v1), anchored
// to all four edges with an exclusive zone of -1 and the keyboard taken
// exclusively, so that it covers panels and every window. Each surface
// shows its output's part of the emulated display.
//
// Presentation. The display's rows that changed are converted to XRGB once,
// into a staging copy of the whole screen (the same conversion as the X11
// true-colour way); each output then copies its part of those rows into one
// of its two wl_shm buffers, damages just those rows and commits. A palette
// step is one conversion of the screen, whatever the number of outputs.
// An output commits again only once the compositor has asked for its next
// frame (frame callbacks), and never into a buffer the compositor still
// reads; the rows it missed meanwhile are kept per buffer.
//
// The lock (WaylandSetSessionLock): a protected saver where the compositor
// offers ext-session-lock-v1 locks the session itself, and its surfaces are
// the lock's own surfaces on every output instead of overlay ones. Only the
// right password lets the session go (the unlockSession hook; also asked
// by a saver that finds at its start that it could never show its prompt);
// a saver that ends in any other way, a crash included, leaves it locked,
// as the protocol keeps a session locked whose locker is gone.
//
// Setup (WaylandSetWindowed): one ordinary window instead, an xdg toplevel
// that takes the dialog's size and caption (the hostWindow hook); the
// compositor's close is INPUT_CLOSEREQUEST.
//
// HiDPI: the screen has as many pixels a logical pixel as the outputs'
// scale asks, a whole number or, where all outputs share a fractional one,
// that fraction with each output's buffers at its own pixels through a
// viewport ("the screen's scale" below). The clipboard is the seat's data
// device ("the clipboard" below).
//
// Input: the seat's keyboard through xkbcommon with the keymap the
// compositor sends, and its pointer; the pointer's position is known from
// the first enter event (a surface must be mapped for that, so open waits
// for it a moment). SIGTERM and SIGINT become INPUT_CLOSE; a lost
// connection ends the program with exit code 1 and a message.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/wayland/wayland.h"
#include "platform/wayland/wayland_internal.h"
// The layer shell's get_layer_surface has an argument called namespace,
// which C++ reads as its keyword: the generated header is read with it
// renamed.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "ext-session-lock-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

enum { MaxOutputs = 16, InputQueueSize = 256 };
// How long open waits for the pointer's enter event, which the corner rule
// needs (ms).
static const DWORD EnterWaitMs = 500;
// How long open waits for the compositor to say the session is locked (ms).
static const DWORD LockWaitMs = 5000;
// The largest scale the screen takes (a 4K output at scale 4 is a 960x540
// layout).
static const int MaxScale = 4;
// How long getClipboard waits for the selection's owner to send its text (ms).
static const DWORD PasteWaitMs = 1000;
// How long a reader of our clipboard text may take no more of it before it
// is given up (ms).
static const DWORD SendStallMs = 5000;
// The largest text getClipboard reads from a selection's owner (bytes).
static const size_t MostPasteBytes = 1 << 20;

struct ShmBuffer {
    wl_buffer* buffer;
    uint32_t* pixels;
    size_t bytes;
    int busy;          // the compositor reads it (attached, not yet released)
    INT pendingTop;    // display rows this buffer has not got yet
    INT pendingBottom; // (top >= bottom: none)
};

struct Output {
    wl_output* output;
    uint32_t name; // the registry's
    zxdg_output_v1* xdgOutput;
    int x, y, width, height; // logical place and size
    int modeWidth, modeHeight, scale;
    int transform; // wl_output's: an odd one turns the mode a quarter
    int placed;    // its logical box is known
    wl_surface* surface;
    wp_viewport* viewport; // a fractional screen scale: the buffer shown at the logical size
    zwlr_layer_surface_v1* layer;
    ext_session_lock_surface_v1* lockSurface; // the lock's, on a locked session
    xdg_surface* xdgSurface;                  // the setup window's
    xdg_toplevel* toplevel;
    zxdg_toplevel_decoration_v1* decoration; // the setup window's frame, asked of the compositor
    int configured;
    int surfaceWidth, surfaceHeight; // the size the compositor configured (logical pixels)
    int bufferWidth, bufferHeight;   // ... in screen pixels: its buffers' size
    ShmBuffer buffers[2];
    wl_callback* frame; // a frame asked for and not yet done
    int opaque;         // its opaque region is set
    int closed;         // the compositor took the surface away
};

// An offer of the compositor's data device (wl_data_offer) and which text
// types it has.
enum ClipRole { ClipNew, ClipSelection, ClipDrag };
struct ClipOffer {
    wl_data_offer* offer;
    unsigned types; // a bit for each of ClipTypes, by index
    int role;       // ClipRole: the clipboard's, a drag's, or not yet said
};
enum { ClipOfferSlots = 3, MostSends = 4 };
// Our clipboard text still being written to a reader (a source's send).
struct ClipSend {
    int fd; // -1: a free slot
    char* bytes;
    size_t length, done;
    DWORD progressed; // the tick count of its last write
};

struct WaylandState {
    wl_display* display;
    wl_registry* registry;
    wl_compositor* compositor;
    wl_shm* shm;
    wl_seat* seat;
    wl_keyboard* keyboard;
    wl_pointer* pointer;
    zwlr_layer_shell_v1* layerShell;
    zxdg_output_manager_v1* outputManager;
    wp_viewporter* viewporter;
    xdg_wm_base* wmBase;
    zxdg_decoration_manager_v1* decorations; // where offered: the compositor draws the setup window's frame
    ext_session_lock_manager_v1* lockManager;
    ext_session_lock_v1* lock; // the session's lock, from lock to unlock
    int locked;                // the compositor said the session is locked
    int lockFinished;          // ... or that it will not be (another locker has it)
    int unlocked;              // the right password let it go
    int windowed;              // the setup window, not the saver's surfaces
    Output window;             // the setup window (windowed), its place 0,0 of the screen
    Output outputs[MaxOutputs];
    int outputCount;
    int boxX, boxY, boxWidth, boxHeight; // every output's box, in the layout's logical pixels
    // Screen pixels a logical pixel (ChooseScale): the outputs' largest
    // scale, a whole number, shown by buffer scale; or, where every output
    // has the same fractional scale and the compositor has viewports, that
    // scale, each output's buffer at its own pixels (fractional 1)
    double scale;
    int fractional;
    uint32_t* staging; // the screen in XRGB, stagingWidth pixels a row
    int stagingWidth, stagingHeight;
    int presentRequested;
    int layoutChanged; // an output came, went or moved: FollowOutputs
    int fullPending;
    xkb_context* xkb;
    xkb_keymap* keymap;
    xkb_state* keys;
    // key repeat, which a Wayland client makes itself: the key held, when
    // it repeats next, and the compositor's rate (per second) and delay (ms)
    uint32_t repeatKey;
    WORD repeatVk, repeatScan;
    DWORD repeatCharacter; // what it types, 0 for nothing
    int repeating;
    DWORD repeatDue;
    int repeatRate, repeatDelay;
    wl_surface* pointerSurface; // the surface the pointer is over
    uint32_t enterSerial;       // its enter event's, which names the pointer's look
    // the pointer's look over our surfaces: none over the saver, the
    // desktop's arrow where the program shows one (showPointer), from the
    // cursor theme loaded at the screen's whole scale
    int pointerShown;
    wl_cursor_theme* cursorTheme;
    int cursorScale;
    wl_surface* cursorSurface;
    int cursorKnown;
    INT cursorX, cursorY;
    InputEvent queue[InputQueueSize];
    int queueHead, queueCount;
    // the clipboard: the seat's data device, the offers it made (the
    // current selection's among them), our text while it is the
    // selection, and what is still being sent of it
    wl_data_device_manager* dataManager;
    wl_data_device* dataDevice;
    uint32_t pressSerial; // the last key or button press's, which set_selection names
    ClipOffer offers[ClipOfferSlots];
    ClipOffer* selection;
    wl_data_source* source;
    char* sourceText;
    ClipSend sends[MostSends];
    int started;
    char error[256];
};

static WaylandState Wl;

// SIGTERM and SIGINT: noted by the handler, woken through a pipe.
static volatile sig_atomic_t CloseSignalled;
static int SignalPipe[2] = {-1, -1};

const char* WaylandLastError() { return Wl.error; }

static int Windowed;
static int SessionLock;
void WaylandSetSessionLock(int on) { SessionLock = on ? 1 : 0; }
void WaylandSetWindowed(int windowed) { Windowed = windowed ? 1 : 0; }

static DWORD WaylandTickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (DWORD)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}

static void Queue(int kind, INT x, INT y, int button, WORD vk, WORD scan, DWORD character = 0) {
    if (Wl.queueCount == InputQueueSize) return; // a flood: the oldest stay
    InputEvent& e = Wl.queue[(Wl.queueHead + Wl.queueCount) % InputQueueSize];
    e = {};
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.vk = vk;
    e.scan = scan;
    e.character = character;
    e.time = WaylandTickCount();
    Wl.queueCount++;
}

static void ConnectionLost() {
    int code = wl_display_get_error(Wl.display);
    fprintf(stderr, "moiray: the connection to the Wayland compositor was lost (%s)\n",
            code ? strerror(code) : "it closed");
    exit(1);
}

// ---- outputs ----------------------------------------------------------

static Output* OutputOf(wl_surface* surface) {
    if (Wl.window.surface && Wl.window.surface == surface) return &Wl.window;
    for (int i = 0; i < Wl.outputCount; i++) {
        if (Wl.outputs[i].surface == surface) return &Wl.outputs[i];
    }
    return 0;
}

static void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                           const char*, int32_t transform) {
    Output* o = (Output*)data;
    o->transform = transform;
    if (o->xdgOutput) return; // the logical position comes from there
    o->x = x;
    o->y = y;
}
static void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    Output* o = (Output*)data;
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    o->modeWidth = width;
    o->modeHeight = height;
}
// The output's size in its own pixels: its mode, turned as the output is
// (WL_OUTPUT_TRANSFORM_90, _270 and their flipped twins are the odd ones).
static void PhysicalSize(const Output* o, int* width, int* height) {
    int turned = o->transform & 1;
    *width = turned ? o->modeHeight : o->modeWidth;
    *height = turned ? o->modeWidth : o->modeHeight;
}

static void OutputDone(void* data, wl_output*) {
    Output* o = (Output*)data;
    Wl.layoutChanged = 1;
    if (!o->xdgOutput && o->modeWidth > 0) {
        int scale = o->scale > 0 ? o->scale : 1, w, h;
        PhysicalSize(o, &w, &h);
        o->width = w / scale;
        o->height = h / scale;
        o->placed = 1;
    }
}
static void OutputScale(void* data, wl_output*, int32_t factor) { ((Output*)data)->scale = factor; }
static void OutputName(void*, wl_output*, const char*) {}
static void OutputDescription(void*, wl_output*, const char*) {}
static const wl_output_listener OutputListener = {OutputGeometry, OutputMode, OutputDone,
                                                  OutputScale,    OutputName, OutputDescription};

static void XdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    Output* o = (Output*)data;
    o->x = x;
    o->y = y;
}
static void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    Output* o = (Output*)data;
    o->width = width;
    o->height = height;
    o->placed = width > 0 && height > 0;
}
static void XdgDone(void*, zxdg_output_v1*) {}
static void XdgName(void*, zxdg_output_v1*, const char*) {}
static void XdgDescription(void*, zxdg_output_v1*, const char*) {}
static const zxdg_output_v1_listener XdgOutputListener = {XdgPosition, XdgSize, XdgDone, XdgName, XdgDescription};

static void WatchOutput(Output* o) {
    if (Wl.outputManager && !o->xdgOutput) {
        o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(Wl.outputManager, o->output);
        zxdg_output_v1_add_listener(o->xdgOutput, &XdgOutputListener, o);
    }
}

// ---- the screen's scale -----------------------------------------------
//
// The screen is the box of the outputs' logical layout at Wl.scale screen
// pixels a logical pixel, chosen as the saver starts (ChooseScale) and kept
// while it runs:
//  - where every output has the same scale and it is a fraction (sway at
//    1.5 sends wl_output.scale 2 and scales the picture down), that scale,
//    learnt from each output's mode against its logical size; each
//    output's surface then has buffers of the output's own pixels, shown
//    at the logical size through a viewport (wp_viewporter), so that a
//    screen pixel is an output's pixel. It needs the logical sizes
//    (xdg-output) and viewports; without them, or with mixed scales, or
//    below 1 or above MaxScale:
//  - the outputs' largest wl_output scale, a whole number: the buffers
//    hold the logical size at it and say so by their buffer scale, and
//    the compositor scales them down for outputs of a smaller scale (at
//    mixed scales a fractional output is shown so, as before).

// The output's pixels a logical pixel (0 while its mode or place is unknown).
static double TrueScale(const Output* o) {
    int w, h;
    PhysicalSize(o, &w, &h);
    return o->placed && o->width > 0 && w > 0 ? (double)w / o->width : 0;
}

// Two scales the same, as a mode's whole pixels against a logical size
// rounded by the compositor give them (1366x768 at 1.5 is 910 logical
// pixels wide).
static int SameScale(double a, double b) { return fabs(a - b) <= 0.01 * b; }

static void ChooseScale() {
    int largest = 1, any = 0, same = 1;
    double shared = 0;
    for (int i = 0; i < Wl.outputCount; i++) {
        const Output* o = &Wl.outputs[i];
        if (!o->placed || o->closed) continue;
        if (o->scale > largest) largest = o->scale;
        double scale = TrueScale(o);
        if (!any) shared = scale;
        if (scale <= 0 || !SameScale(scale, shared)) same = 0;
        any = 1;
    }
    if (largest > MaxScale) largest = MaxScale;
    Wl.fractional = Wl.viewporter && Wl.outputManager && any && same && shared > 1 && shared <= MaxScale &&
                    !SameScale(shared, round(shared));
    Wl.scale = Wl.fractional ? shared : largest;
}

// The buffer scale of the surfaces: the screen's scale where it is whole.
static int BufferScale() { return Wl.fractional ? 1 : (int)Wl.scale; }

// A length or a place of the logical layout in screen pixels.
static int ToScreen(int logical) { return (int)lround(logical * Wl.scale); }

// The buffers of an output's surface of width x height logical pixels: at
// a fractional screen scale that is the output's own, its pixels (the
// whole output), else the logical size at the screen's scale. The output's
// part of the screen is as large.
static void BufferSize(const Output* o, int width, int height, int* bufferWidth, int* bufferHeight) {
    if (Wl.fractional && width == o->width && height == o->height && SameScale(TrueScale(o), Wl.scale)) {
        PhysicalSize(o, bufferWidth, bufferHeight);
        return;
    }
    *bufferWidth = ToScreen(width);
    *bufferHeight = ToScreen(height);
}

// The screen's size for the box of outputs (Wl.boxX ...): the box at the
// screen's scale; at a fractional one, as far as the outputs' parts reach.
static void ScreenSize(int* width, int* height) {
    *width = ToScreen(Wl.boxWidth);
    *height = ToScreen(Wl.boxHeight);
    if (!Wl.fractional) return;
    *width = *height = 0;
    for (int i = 0; i < Wl.outputCount; i++) {
        const Output* o = &Wl.outputs[i];
        if (!o->placed || o->closed) continue;
        int w, h;
        BufferSize(o, o->width, o->height, &w, &h);
        int right = ToScreen(o->x - Wl.boxX) + w, bottom = ToScreen(o->y - Wl.boxY) + h;
        if (right > *width) *width = right;
        if (bottom > *height) *height = bottom;
    }
}

// ---- the seat ---------------------------------------------------------

static void KeyboardKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* map = mmap(0, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(Wl.xkb, (const char*)map, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(map, size);
    if (!keymap) return;
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    if (Wl.keys) xkb_state_unref(Wl.keys);
    if (Wl.keymap) xkb_keymap_unref(Wl.keymap);
    Wl.keymap = keymap;
    Wl.keys = state;
}
static void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
static void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { Wl.repeating = 0; }
static void KeyboardKey(void*, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    WORD vk = Wl.keys ? WaylandVirtualKey(Wl.keys, key) : 0xFF;
    WORD scan = WaylandScanCode(key);
    int pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (pressed) Wl.pressSerial = serial;
    Queue(pressed ? INPUT_KEYDOWN : INPUT_KEYUP, 0, 0, 0, vk, scan);
    // the character it types, right after its key-down
    DWORD character = pressed && Wl.keys ? WaylandKeyCharacter(Wl.keys, key) : 0;
    if (character) Queue(INPUT_CHAR, 0, 0, 0, 0, 0, character);
    if (pressed && Wl.keymap && Wl.repeatRate > 0 && xkb_keymap_key_repeats(Wl.keymap, key + 8)) {
        Wl.repeating = 1;
        Wl.repeatKey = key;
        Wl.repeatVk = vk;
        Wl.repeatScan = scan;
        Wl.repeatCharacter = character;
        Wl.repeatDue = WaylandTickCount() + (DWORD)Wl.repeatDelay;
    } else if (!pressed && Wl.repeating && key == Wl.repeatKey) {
        Wl.repeating = 0;
    }
}
static void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                              uint32_t group) {
    if (Wl.keys) xkb_state_update_mask(Wl.keys, depressed, latched, locked, 0, 0, group);
}
static void KeyboardRepeat(void*, wl_keyboard*, int32_t rate, int32_t delay) {
    Wl.repeatRate = rate > 0 ? (rate < 1000 ? rate : 1000) : 0;
    Wl.repeatDelay = delay > 0 ? delay : 0;
    if (!Wl.repeatRate) Wl.repeating = 0;
}

// The held key's repeats that are due, as key-downs without a key-up, as
// a keyboard's own repeat comes.
static void RepeatKeys() {
    if (!Wl.repeating) return;
    DWORD now = WaylandTickCount();
    int made = 0;
    while ((int32_t)(now - Wl.repeatDue) >= 0 && made++ < 8) {
        Queue(INPUT_KEYDOWN, 0, 0, 0, Wl.repeatVk, Wl.repeatScan);
        if (Wl.repeatCharacter) Queue(INPUT_CHAR, 0, 0, 0, 0, 0, Wl.repeatCharacter);
        Wl.repeatDue += (DWORD)(1000 / Wl.repeatRate);
    }
    if ((int32_t)(now - Wl.repeatDue) >= 0) Wl.repeatDue = now + (DWORD)(1000 / Wl.repeatRate); // fell behind
}
static const wl_keyboard_listener KeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                      KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

static void PointerAt(wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    Output* o = OutputOf(surface);
    if (!o) return;
    // the surface's logical pixels in its buffer's, which are the screen's
    double across = o->surfaceWidth > 0 ? (double)o->bufferWidth / o->surfaceWidth : Wl.scale;
    double down = o->surfaceHeight > 0 ? (double)o->bufferHeight / o->surfaceHeight : Wl.scale;
    Wl.cursorX = (INT)(ToScreen(o->x - Wl.boxX) + (int)(wl_fixed_to_double(sx) * across));
    Wl.cursorY = (INT)(ToScreen(o->y - Wl.boxY) + (int)(wl_fixed_to_double(sy) * down));
    Wl.cursorKnown = 1;
    Queue(INPUT_MOUSEMOVE, Wl.cursorX, Wl.cursorY, 0, 0, 0);
}
// The pointer's look over our surfaces as it is wanted now, asked at each
// enter (its serial names the request) and when the program shows or hides
// it. The arrow is the desktop's cursor theme's (XCURSOR_THEME and
// XCURSOR_SIZE, as the desktop sets them; libwayland-cursor's own arrow
// where no theme is installed); where none can be had the compositor's
// pointer is left as it is.
static void SetPointerLook() {
    if (!Wl.pointer || !Wl.pointerSurface) return;
    if (!Wl.pointerShown) {
        wl_pointer_set_cursor(Wl.pointer, Wl.enterSerial, 0, 0, 0); // no pointer over the saver
        return;
    }
    int scale = (int)ceil(Wl.scale);
    if (scale < 1) scale = 1;
    if (!Wl.cursorTheme || Wl.cursorScale != scale) {
        if (Wl.cursorTheme) wl_cursor_theme_destroy(Wl.cursorTheme);
        const char* sizeText = getenv("XCURSOR_SIZE");
        int size = sizeText ? atoi(sizeText) : 0;
        if (size <= 0 || size > 256) size = 24;
        Wl.cursorTheme = wl_cursor_theme_load(getenv("XCURSOR_THEME"), size * scale, Wl.shm);
        Wl.cursorScale = scale;
    }
    wl_cursor* arrow = Wl.cursorTheme ? wl_cursor_theme_get_cursor(Wl.cursorTheme, "left_ptr") : 0;
    if (!arrow && Wl.cursorTheme) arrow = wl_cursor_theme_get_cursor(Wl.cursorTheme, "default");
    if (!arrow || arrow->image_count == 0) return;
    wl_cursor_image* image = arrow->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer) return;
    if (!Wl.cursorSurface) Wl.cursorSurface = wl_compositor_create_surface(Wl.compositor);
    if (!Wl.cursorSurface) return;
    wl_surface_set_buffer_scale(Wl.cursorSurface, scale);
    wl_surface_attach(Wl.cursorSurface, buffer, 0, 0);
    wl_surface_damage(Wl.cursorSurface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(Wl.cursorSurface);
    wl_pointer_set_cursor(Wl.pointer, Wl.enterSerial, Wl.cursorSurface, (int32_t)image->hotspot_x / scale,
                          (int32_t)image->hotspot_y / scale);
}

static void PointerEnter(void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    Wl.pointerSurface = surface;
    Wl.enterSerial = serial;
    SetPointerLook();
    PointerAt(surface, sx, sy);
}
static void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) { Wl.pointerSurface = 0; }
static void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    if (Wl.pointerSurface) PointerAt(Wl.pointerSurface, sx, sy);
}
static void PointerButton(void*, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) Wl.pressSerial = serial;
    int which = button == BTN_LEFT ? 0 : button == BTN_MIDDLE ? 1 : button == BTN_RIGHT ? 2 : -1;
    if (which < 0) return;
    Queue(state == WL_POINTER_BUTTON_STATE_PRESSED ? INPUT_BUTTONDOWN : INPUT_BUTTONUP, Wl.cursorX, Wl.cursorY, which,
          0, 0);
}
static void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
static void PointerFrame(void*, wl_pointer*) {}
static void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
static void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
static void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
static void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
static const wl_pointer_listener PointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

static void SeatCapabilities(void*, wl_seat* seat, uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !Wl.keyboard) {
        Wl.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(Wl.keyboard, &KeyboardListener, 0);
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !Wl.pointer) {
        Wl.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(Wl.pointer, &PointerListener, 0);
    }
}
static void SeatName(void*, wl_seat*, const char*) {}
static const wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

// ---- the clipboard ----------------------------------------------------
//
// The selection of the seat's data device. setClipboard offers our text
// (a data source, named by the serial of the last key or button press, as
// the compositor asks); each client that reads it gets it through a pipe
// of its own, written as far as it takes without waiting and the rest as
// it drains (Dispatch), so that a reader that stalls never stops the
// saver. getClipboard reads the current selection's offer through a pipe,
// dispatching meanwhile (our own text comes through the compositor too),
// for PasteWaitMs at most. The text goes as it is (ours is one line);
// the edit boxes paste the first line.

// The text types, best first: what our selection offers, and what a
// selection is read in (the first of them it offers). STRING is X11's
// ISO 8859-1; the others are UTF-8.
static const struct {
    const char* name;
    int latin1;
} ClipTypes[] = {
    {"text/plain;charset=utf-8", 0}, {"UTF8_STRING", 0}, {"text/plain", 0}, {"TEXT", 0}, {"STRING", 1},
};
enum { ClipTypeCount = sizeof ClipTypes / sizeof ClipTypes[0] };

static int ClipTypeIndex(const char* type) {
    for (int i = 0; i < ClipTypeCount; i++) {
        if (!strcasecmp(type, ClipTypes[i].name)) return i;
    }
    return -1;
}

static void DropOffer(ClipOffer* slot) {
    if (!slot->offer) return;
    wl_data_offer_destroy(slot->offer);
    if (Wl.selection == slot) Wl.selection = 0;
    *slot = {};
}

static ClipOffer* SlotOf(wl_data_offer* offer) {
    for (ClipOffer& slot : Wl.offers) {
        if (offer && slot.offer == offer) return &slot;
    }
    return 0;
}

static void OfferType(void* data, wl_data_offer*, const char* type) {
    int i = ClipTypeIndex(type);
    if (i >= 0) ((ClipOffer*)data)->types |= 1u << i;
}
static void OfferSourceActions(void*, wl_data_offer*, uint32_t) {}
static void OfferAction(void*, wl_data_offer*, uint32_t) {}
static const wl_data_offer_listener OfferListener = {OfferType, OfferSourceActions, OfferAction};

// A new offer, its types to come; the device's next event says whose it
// is (selection or enter). One that never got a role goes now.
static void DeviceDataOffer(void*, wl_data_device*, wl_data_offer* offer) {
    for (ClipOffer& slot : Wl.offers) {
        if (slot.offer && slot.role == ClipNew) DropOffer(&slot);
    }
    for (ClipOffer& slot : Wl.offers) {
        if (slot.offer) continue;
        slot.offer = offer;
        slot.types = 0;
        slot.role = ClipNew;
        wl_data_offer_add_listener(offer, &OfferListener, &slot);
        return;
    }
    wl_data_offer_destroy(offer); // no room (there is, for a selection's, a drag's and this one)
}
static void DropDrag() {
    for (ClipOffer& slot : Wl.offers) {
        if (slot.offer && slot.role == ClipDrag) DropOffer(&slot);
    }
}
// A drag over our surfaces: we take nothing dropped, and its offer goes as
// it leaves or drops.
static void DeviceEnter(void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
    ClipOffer* slot = SlotOf(offer);
    DropDrag();
    if (slot) slot->role = ClipDrag;
}
static void DeviceLeave(void*, wl_data_device*) { DropDrag(); }
static void DeviceMotion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}
static void DeviceDrop(void*, wl_data_device*) { DropDrag(); }
// The clipboard holds this offer from now on (null: nothing, or nothing
// we may see).
static void DeviceSelection(void*, wl_data_device*, wl_data_offer* offer) {
    ClipOffer* slot = SlotOf(offer);
    if (Wl.selection && Wl.selection != slot) DropOffer(Wl.selection);
    Wl.selection = slot;
    if (slot) slot->role = ClipSelection;
}
static const wl_data_device_listener DeviceListener = {DeviceDataOffer, DeviceEnter, DeviceLeave,
                                                       DeviceMotion,    DeviceDrop,  DeviceSelection};

// The seat's data device, once the seat and the manager are both bound.
static void WatchSelection() {
    if (!Wl.seat || !Wl.dataManager || Wl.dataDevice) return;
    Wl.dataDevice = wl_data_device_manager_get_data_device(Wl.dataManager, Wl.seat);
    wl_data_device_add_listener(Wl.dataDevice, &DeviceListener, 0);
}

// A write that cannot end the program: a reader that closed its end makes
// EPIPE here, not SIGPIPE (held back meanwhile, and taken if it was
// raised by this write alone).
static ssize_t WriteQuietly(int fd, const void* bytes, size_t length) {
    sigset_t pipeSignal, before, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigpending(&pending);
    int waiting = sigismember(&pending, SIGPIPE);
    ssize_t written = write(fd, bytes, length);
    int error = errno;
    if (written < 0 && error == EPIPE && !waiting) {
        timespec now = {0, 0};
        while (sigtimedwait(&pipeSignal, 0, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, 0);
    errno = error;
    return written;
}

static void FinishSend(ClipSend* send) {
    if (!send->bytes) return;
    close(send->fd);
    free(send->bytes);
    *send = {};
}

// As much of the text as the reader's pipe takes now; done (or refused:
// the reader went) closes it.
static void SendMore(ClipSend* send) {
    while (send->done < send->length) {
        ssize_t written = WriteQuietly(send->fd, send->bytes + send->done, send->length - send->done);
        if (written > 0) {
            send->done += (size_t)written;
            send->progressed = WaylandTickCount();
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            return; // the rest when it drains
        } else {
            break;
        }
    }
    FinishSend(send);
}

static void SourceTarget(void*, wl_data_source*, const char*) {}
// A client reads our text in one of our types through fd.
static void SourceSend(void*, wl_data_source* source, const char* type, int32_t fd) {
    int i = ClipTypeIndex(type);
    ClipSend* send = 0;
    for (ClipSend& slot : Wl.sends) {
        if (!slot.bytes) {
            send = &slot;
            break;
        }
    }
    char* bytes =
        send && source == Wl.source && Wl.sourceText && i >= 0 ? (char*)malloc(3 * strlen(Wl.sourceText) + 1) : 0;
    if (!bytes) { // nothing to give (or no room for another reader): it reads nothing
        close(fd);
        return;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    send->fd = fd;
    send->bytes = bytes;
    send->length = PlatformClipboardBytes(Wl.sourceText, ClipTypes[i].latin1, bytes);
    send->done = 0;
    send->progressed = WaylandTickCount();
    SendMore(send);
}
// Another client's selection replaced ours.
static void SourceCancelled(void*, wl_data_source* source) {
    wl_data_source_destroy(source);
    if (source != Wl.source) return;
    Wl.source = 0;
    free(Wl.sourceText);
    Wl.sourceText = 0;
}
static void SourceDropPerformed(void*, wl_data_source*) {}
static void SourceDragFinished(void*, wl_data_source*) {}
static void SourceAction(void*, wl_data_source*, uint32_t) {}
static const wl_data_source_listener SourceListener = {SourceTarget,        SourceSend,         SourceCancelled,
                                                       SourceDropPerformed, SourceDragFinished, SourceAction};

// Writes still going, for Dispatch to poll: a reader that took nothing
// for SendStallMs is given up.
static void DropStalledSends() {
    DWORD now = WaylandTickCount();
    for (ClipSend& send : Wl.sends) {
        if (send.bytes && now - send.progressed >= SendStallMs) FinishSend(&send);
    }
}

// Everything of the clipboard goes, as the back end closes (protocol:
// its objects too, not on a connection left as it is).
static void DropClipboard(int protocol) {
    for (ClipSend& send : Wl.sends) FinishSend(&send);
    free(Wl.sourceText);
    Wl.sourceText = 0;
    if (!protocol) return;
    for (ClipOffer& slot : Wl.offers) DropOffer(&slot);
    if (Wl.source) wl_data_source_destroy(Wl.source);
    Wl.source = 0;
    if (Wl.dataDevice) {
        if (wl_data_device_get_version(Wl.dataDevice) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
            wl_data_device_release(Wl.dataDevice);
        } else {
            wl_data_device_destroy(Wl.dataDevice);
        }
    }
    Wl.dataDevice = 0;
    if (Wl.dataManager) wl_data_device_manager_destroy(Wl.dataManager);
    Wl.dataManager = 0;
}

// ---- the registry -----------------------------------------------------

static void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
static const xdg_wm_base_listener WmBaseListener = {WmBasePing};

static void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (!strcmp(interface, wl_compositor_interface.name)) {
        Wl.compositor =
            (wl_compositor*)wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4);
    } else if (!strcmp(interface, wl_shm_interface.name)) {
        Wl.shm = (wl_shm*)wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (!strcmp(interface, wl_seat_interface.name) && !Wl.seat) {
        Wl.seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5);
        wl_seat_add_listener(Wl.seat, &SeatListener, 0);
        WatchSelection();
    } else if (!strcmp(interface, zwlr_layer_shell_v1_interface.name)) {
        Wl.layerShell = (zwlr_layer_shell_v1*)wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface,
                                                               version < 3 ? version : 3);
    } else if (!strcmp(interface, ext_session_lock_manager_v1_interface.name)) {
        Wl.lockManager =
            (ext_session_lock_manager_v1*)wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1);
    } else if (!strcmp(interface, xdg_wm_base_interface.name)) {
        Wl.wmBase = (xdg_wm_base*)wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(Wl.wmBase, &WmBaseListener, 0);
    } else if (!strcmp(interface, zxdg_decoration_manager_v1_interface.name)) {
        Wl.decorations =
            (zxdg_decoration_manager_v1*)wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1);
    } else if (!strcmp(interface, wp_viewporter_interface.name)) {
        Wl.viewporter = (wp_viewporter*)wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
    } else if (!strcmp(interface, wl_data_device_manager_interface.name)) {
        Wl.dataManager = (wl_data_device_manager*)wl_registry_bind(registry, name, &wl_data_device_manager_interface,
                                                                   version < 3 ? version : 3);
        WatchSelection();
    } else if (!strcmp(interface, zxdg_output_manager_v1_interface.name)) {
        Wl.outputManager = (zxdg_output_manager_v1*)wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                                                                     version < 2 ? version : 2);
        for (int i = 0; i < Wl.outputCount; i++) WatchOutput(&Wl.outputs[i]);
    } else if (!strcmp(interface, wl_output_interface.name) && Wl.outputCount < MaxOutputs) {
        Output* o = &Wl.outputs[Wl.outputCount++];
        *o = {};
        o->name = name;
        o->scale = 1;
        o->output = (wl_output*)wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2);
        wl_output_add_listener(o->output, &OutputListener, o);
        WatchOutput(o);
    }
}

static void DropSurface(Output* o);
static void RelinkOutputs();
static void AddPending(ShmBuffer* b, INT top, INT bottom);

static void GlobalRemove(void*, wl_registry*, uint32_t name) {
    for (int i = 0; i < Wl.outputCount; i++) {
        Output* o = &Wl.outputs[i];
        if (o->name != name) continue;
        DropSurface(o);
        if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
        wl_output_destroy(o->output);
        Wl.outputs[i] = Wl.outputs[--Wl.outputCount];
        RelinkOutputs();
        Wl.layoutChanged = 1;
        return;
    }
}
static const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// ---- buffers and surfaces ---------------------------------------------

static void BufferRelease(void* data, wl_buffer*) { ((ShmBuffer*)data)->busy = 0; }
static const wl_buffer_listener BufferListener = {BufferRelease};

static void FreeBuffer(ShmBuffer* b) {
    if (b->buffer) wl_buffer_destroy(b->buffer);
    if (b->pixels) munmap(b->pixels, b->bytes);
    *b = {};
}

// A buffer of width x height XRGB pixels in memory shared with the
// compositor. 1 on success.
static int MakeBuffer(ShmBuffer* b, int width, int height) {
    size_t bytes = (size_t)width * (size_t)height * 4;
    int fd = memfd_create("moiray", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (ftruncate(fd, (off_t)bytes) != 0) {
        close(fd);
        return 0;
    }
    void* pixels = mmap(0, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return 0;
    }
    wl_shm_pool* pool = wl_shm_create_pool(Wl.shm, fd, (int32_t)bytes);
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    b->pixels = (uint32_t*)pixels;
    b->bytes = bytes;
    b->busy = 0;
    b->pendingTop = 0;
    b->pendingBottom = 0x7FFF; // all of it
    wl_buffer_add_listener(b->buffer, &BufferListener, b);
    return 1;
}

// The output's buffers at the size its surface needs now (BufferSize),
// made anew when that changed: at a configure, and as the outputs change
// (FollowOutputs; an output's mode may change without a new configure).
static void SizeBuffers(Output* o) {
    int w, h;
    BufferSize(o, o->surfaceWidth, o->surfaceHeight, &w, &h);
    if (w == o->bufferWidth && h == o->bufferHeight) return;
    FreeBuffer(&o->buffers[0]);
    FreeBuffer(&o->buffers[1]);
    o->bufferWidth = w;
    o->bufferHeight = h;
    Wl.presentRequested = 1;
}

// An output's surface (the overlay's or the lock's) was given its size in
// logical pixels (0: the output's): its buffers take it in screen pixels,
// a viewport shows them at it, and it is drawn again.
static void OutputConfigured(Output* o, uint32_t width, uint32_t height) {
    int logicalWidth = width > 0 ? (int)width : o->width, logicalHeight = height > 0 ? (int)height : o->height;
    o->surfaceWidth = logicalWidth;
    o->surfaceHeight = logicalHeight;
    SizeBuffers(o);
    if (o->viewport) wp_viewport_set_destination(o->viewport, logicalWidth, logicalHeight);
    o->configured = 1;
    Wl.presentRequested = 1;
}

static void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    OutputConfigured((Output*)data, width, height);
}
static void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    Output* o = (Output*)data;
    o->closed = 1;
    DropSurface(o);
}
static const zwlr_layer_surface_v1_listener LayerListener = {LayerConfigure, LayerClosed};

// The setup window: its size is the dialog's, whatever the compositor
// proposes; its configure is answered and the window drawn again.
static void WindowConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    Output* o = (Output*)data;
    xdg_surface_ack_configure(surface, serial);
    o->configured = 1;
    for (ShmBuffer& b : o->buffers) AddPending(&b, 0, 0x7FFF);
    Wl.presentRequested = 1;
}
static const xdg_surface_listener WindowSurfaceListener = {WindowConfigure};
static void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
static void ToplevelClose(void*, xdg_toplevel*) { Queue(INPUT_CLOSEREQUEST, 0, 0, 0, 0, 0); }
static void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
static void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
static const xdg_toplevel_listener ToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                       ToplevelCapabilities};

// The lock's surface on an output: the size is the output's.
static void LockSurfaceConfigure(void* data, ext_session_lock_surface_v1* surface, uint32_t serial, uint32_t width,
                                 uint32_t height) {
    ext_session_lock_surface_v1_ack_configure(surface, serial);
    OutputConfigured((Output*)data, width, height);
}
static const ext_session_lock_surface_v1_listener LockSurfaceListener = {LockSurfaceConfigure};

static void LockLocked(void*, ext_session_lock_v1*) { Wl.locked = 1; }
static void LockFinished(void*, ext_session_lock_v1*) { Wl.lockFinished = 1; }
static const ext_session_lock_v1_listener LockListener = {LockLocked, LockFinished};

// The compositor's answer, the frame's mode: nothing to do either way.
static void DecorationConfigure(void*, zxdg_toplevel_decoration_v1*, uint32_t) {}
static const zxdg_toplevel_decoration_v1_listener DecorationListener = {DecorationConfigure};

static void DropSurface(Output* o) {
    if (o->frame) wl_callback_destroy(o->frame);
    o->frame = 0;
    if (o->layer) zwlr_layer_surface_v1_destroy(o->layer);
    o->layer = 0;
    if (o->lockSurface) ext_session_lock_surface_v1_destroy(o->lockSurface);
    o->lockSurface = 0;
    if (o->decoration) zxdg_toplevel_decoration_v1_destroy(o->decoration); // before its toplevel
    o->decoration = 0;
    if (o->toplevel) xdg_toplevel_destroy(o->toplevel);
    o->toplevel = 0;
    if (o->xdgSurface) xdg_surface_destroy(o->xdgSurface);
    o->xdgSurface = 0;
    if (o->viewport) wp_viewport_destroy(o->viewport);
    o->viewport = 0;
    if (o->surface) {
        if (Wl.pointerSurface == o->surface) Wl.pointerSurface = 0;
        wl_surface_destroy(o->surface);
    }
    o->surface = 0;
    FreeBuffer(&o->buffers[0]);
    FreeBuffer(&o->buffers[1]);
    o->configured = 0;
    o->bufferWidth = o->bufferHeight = 0;
    o->surfaceWidth = o->surfaceHeight = 0;
}

static void MakeSurface(Output* o) {
    o->surface = wl_compositor_create_surface(Wl.compositor);
    // The buffer holds the output's part of the screen in screen pixels:
    // at a whole scale it says so by its buffer scale, at a fractional one
    // the viewport shows it at the logical size; the compositor shows it at
    // the output's own.
    wl_surface_set_buffer_scale(o->surface, BufferScale());
    if (Wl.fractional) o->viewport = wp_viewporter_get_viewport(Wl.viewporter, o->surface);
    if (Wl.lock) {
        // a locked session: the lock's surface on the output, configured
        // by the compositor without a first commit
        o->lockSurface = ext_session_lock_v1_get_lock_surface(Wl.lock, o->surface, o->output);
        ext_session_lock_surface_v1_add_listener(o->lockSurface, &LockSurfaceListener, o);
        return;
    }
    o->layer = zwlr_layer_shell_v1_get_layer_surface(Wl.layerShell, o->surface, o->output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "moiray");
    zwlr_layer_surface_v1_add_listener(o->layer, &LayerListener, o);
    zwlr_layer_surface_v1_set_anchor(o->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(o->layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(o->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(o->surface); // the first commit, without a buffer, asks for a configure
}

// The box of every placed output; 0 when none is.
static int OutputBox(int* x, int* y, int* width, int* height) {
    int left = 0, top = 0, right = 0, bottom = 0, any = 0;
    for (int i = 0; i < Wl.outputCount; i++) {
        const Output* o = &Wl.outputs[i];
        if (!o->placed || o->closed) continue;
        if (!any || o->x < left) left = o->x;
        if (!any || o->y < top) top = o->y;
        if (!any || o->x + o->width > right) right = o->x + o->width;
        if (!any || o->y + o->height > bottom) bottom = o->y + o->height;
        any = 1;
    }
    *x = left;
    *y = top;
    *width = right - left;
    *height = bottom - top;
    return any;
}

// An output's record moved in the array (another one went): its objects'
// listeners hold the record's address, so they are pointed at the new one.
static void RelinkOutputs() {
    for (int i = 0; i < Wl.outputCount; i++) {
        Output* o = &Wl.outputs[i];
        wl_proxy_set_user_data((wl_proxy*)o->output, o);
        if (o->xdgOutput) wl_proxy_set_user_data((wl_proxy*)o->xdgOutput, o);
        if (o->layer) wl_proxy_set_user_data((wl_proxy*)o->layer, o);
        if (o->frame) wl_proxy_set_user_data((wl_proxy*)o->frame, o);
        for (ShmBuffer& b : o->buffers) {
            if (b.buffer) wl_proxy_set_user_data((wl_proxy*)b.buffer, &b);
        }
    }
}

// After the compositor's events: an output that came gets its surface, and
// when the box of all outputs changed the screen takes the new box's size
// (INPUT_RESIZE: the window system resizes the display and the saver
// window, which starts a new image at the new size). The scale stays the
// one the saver started with (an output of another scale that comes is
// shown as at mixed scales). The setup window follows nothing: it keeps
// its size wherever the compositor puts it.
static void FollowOutputs() {
    Wl.layoutChanged = 0;
    if (!Wl.started || Wl.unlocked || Wl.windowed) return;
    for (int i = 0; i < Wl.outputCount; i++) {
        Output* o = &Wl.outputs[i];
        if (o->placed && !o->surface && !o->closed) MakeSurface(o);
        if (o->configured) SizeBuffers(o);
    }
    int x, y, w, h;
    if (!OutputBox(&x, &y, &w, &h)) return; // none left: the last picture stays
    int before[4] = {Wl.boxX, Wl.boxY, Wl.boxWidth, Wl.boxHeight};
    Wl.boxX = x;
    Wl.boxY = y;
    Wl.boxWidth = w;
    Wl.boxHeight = h;
    int screenWidth, screenHeight;
    ScreenSize(&screenWidth, &screenHeight);
    if (x == before[0] && y == before[1] && w == before[2] && h == before[3] && screenWidth == Wl.stagingWidth &&
        screenHeight == Wl.stagingHeight)
        return;
    uint32_t* staging = (uint32_t*)calloc((size_t)screenWidth * (size_t)screenHeight, 4);
    if (!staging) { // no memory: the old box stays
        Wl.boxX = before[0];
        Wl.boxY = before[1];
        Wl.boxWidth = before[2];
        Wl.boxHeight = before[3];
        return;
    }
    free(Wl.staging);
    Wl.staging = staging;
    Wl.stagingWidth = screenWidth;
    Wl.stagingHeight = screenHeight;
    for (int i = 0; i < Wl.outputCount; i++) {
        for (ShmBuffer& b : Wl.outputs[i].buffers) AddPending(&b, 0, 0x7FFF);
    }
    Wl.fullPending = 1;
    Queue(INPUT_RESIZE, (INT)Wl.stagingWidth, (INT)Wl.stagingHeight, 0, 0, 0);
}

// ---- presentation -----------------------------------------------------

static void FrameDone(void* data, wl_callback* callback, uint32_t) {
    Output* o = (Output*)data;
    wl_callback_destroy(callback);
    o->frame = 0;
    Wl.presentRequested = 1; // rows may be waiting for it
}
static const wl_callback_listener FrameListener = {FrameDone};

static const wl_callback_listener* FrameListenerOf() { return &FrameListener; }

// The surface shows the whole screen (one output, or the setup window,
// whose buffers may be larger by the rounding of its logical size): its
// buffers take the display's rows without the staging copy.
static int CoversScreen(const Output* o) {
    return o->x == Wl.boxX && o->y == Wl.boxY && o->bufferWidth >= Wl.stagingWidth &&
           o->bufferHeight >= Wl.stagingHeight;
}

// Copy the rows [top, bottom) of the staging screen that lie on the
// output into buffer b and send them. Where the buffer reaches past the
// screen (a pixel of rounding at a fractional scale; the setup window's
// last logical pixel), it repeats the screen's last column and row.
static void SendRows(Output* o, ShmBuffer* b, INT top, INT bottom) {
    int ox = ToScreen(o->x - Wl.boxX), oy = ToScreen(o->y - Wl.boxY);
    int first = top > oy ? top - oy : 0;
    int last = bottom - oy < o->bufferHeight ? bottom - oy : o->bufferHeight;
    // the buffer's rows and columns that the screen has
    int rows = Wl.stagingHeight - oy, columns = Wl.stagingWidth - ox;
    if (rows > o->bufferHeight) rows = o->bufferHeight;
    if (columns > o->bufferWidth) columns = o->bufferWidth;
    if (rows < 0 || columns <= 0) rows = 0;
    int end = last < rows ? last : rows;
    if (end == rows && last > first) last = o->bufferHeight; // the rows that repeat the last one
    size_t pitch = (size_t)o->bufferWidth;
    // the output is the whole screen: its rows straight from the display
    int direct = CoversScreen(o);
    if (direct && end > first) DisplayConvertXRGB(b->pixels, o->bufferWidth, first, end);
    for (int row = first; row < end; row++) {
        uint32_t* to = b->pixels + (size_t)row * pitch;
        if (!direct) memcpy(to, Wl.staging + (size_t)(row + oy) * (size_t)Wl.stagingWidth + ox, (size_t)columns * 4);
        for (int column = columns; column < o->bufferWidth; column++) to[column] = to[columns - 1];
    }
    for (int row = first > rows ? first : rows; row < last; row++) {
        uint32_t* to = b->pixels + (size_t)row * pitch;
        if (rows > 0) {
            memcpy(to, b->pixels + (size_t)(rows - 1) * pitch, pitch * 4);
        } else {
            memset(to, 0, pitch * 4);
        }
    }
    if (!o->opaque) {
        // nothing under the surface shows: the compositor need not draw it
        wl_region* region = wl_compositor_create_region(Wl.compositor);
        wl_region_add(region, 0, 0, 0x7FFF, 0x7FFF);
        wl_surface_set_opaque_region(o->surface, region);
        wl_region_destroy(region);
        o->opaque = 1;
    }
    wl_surface_attach(o->surface, b->buffer, 0, 0);
    if (last > first) wl_surface_damage_buffer(o->surface, 0, first, o->bufferWidth, last - first);
    o->frame = wl_surface_frame(o->surface);
    wl_callback_add_listener(o->frame, FrameListenerOf(), o);
    wl_surface_commit(o->surface);
    b->busy = 1;
    b->pendingTop = 0;
    b->pendingBottom = 0;
}

static void AddPending(ShmBuffer* b, INT top, INT bottom) {
    if (top >= bottom) return;
    if (b->pendingTop >= b->pendingBottom) {
        b->pendingTop = top;
        b->pendingBottom = bottom;
        return;
    }
    if (top < b->pendingTop) b->pendingTop = top;
    if (bottom > b->pendingBottom) b->pendingBottom = bottom;
}

// Rows [top, bottom) of the screen changed: each buffer of the surface
// keeps them to get, and a buffer the compositor does not read gets what
// it lacks, unless a frame is still awaited.
static void PresentTo(Output* o, INT top, INT bottom) {
    for (ShmBuffer& b : o->buffers) {
        if (b.buffer) AddPending(&b, top, bottom);
    }
    if (!o->configured || o->frame || !o->surface) return;
    ShmBuffer* b = 0;
    for (ShmBuffer& candidate : o->buffers) {
        if (!candidate.buffer && MakeBuffer(&candidate, o->bufferWidth, o->bufferHeight)) {
            AddPending(&candidate, 0, 0x7FFF);
        }
        if (candidate.buffer && !candidate.busy) {
            b = &candidate;
            break;
        }
    }
    if (!b || b->pendingTop >= b->pendingBottom) return;
    SendRows(o, b, b->pendingTop, b->pendingBottom);
}

static void PresentNow() {
    Wl.presentRequested = 0;
    Display* d = DisplayGet();
    if (!d || !Wl.staging) return;
    // The outputs changed and the display is not yet resized to the new
    // box (INPUT_RESIZE is on its way): nothing until it is.
    if (d->width != Wl.stagingWidth || d->height != Wl.stagingHeight) {
        Wl.fullPending = 1;
        return;
    }
    INT top, bottom;
    int palette;
    DisplayTakeChanges(&top, &bottom, &palette);
    if (palette || Wl.fullPending) {
        top = 0;
        bottom = d->height;
        Wl.fullPending = 0;
    }
    if (bottom > Wl.stagingHeight) bottom = Wl.stagingHeight;
    // The staging copy of the screen, for surfaces that show a part of it
    // (several outputs): one conversion of the changed rows for them all.
    int parts = 0;
    for (int i = 0; i < Wl.outputCount && !Wl.windowed; i++) {
        if (Wl.outputs[i].surface && !CoversScreen(&Wl.outputs[i])) parts = 1;
    }
    if (parts && top < bottom) DisplayConvertXRGB(Wl.staging, Wl.stagingWidth, top, bottom);
    if (Wl.windowed) PresentTo(&Wl.window, top, bottom);
    for (int i = 0; i < Wl.outputCount && !Wl.windowed; i++) PresentTo(&Wl.outputs[i], top, bottom);
    wl_display_flush(Wl.display);
}

// Map every configured surface with a black buffer (a new buffer is all
// zeros), before the display exists: the pointer's enter event comes once a
// surface under it is mapped.
static void ShowBlack() {
    for (int i = 0; i < Wl.outputCount; i++) {
        Output* o = &Wl.outputs[i];
        if (!o->configured || !o->surface || o->frame) continue;
        ShmBuffer* b = &o->buffers[0];
        if (!b->buffer && !MakeBuffer(b, o->bufferWidth, o->bufferHeight)) continue;
        wl_surface_attach(o->surface, b->buffer, 0, 0);
        wl_surface_damage_buffer(o->surface, 0, 0, o->bufferWidth, o->bufferHeight);
        o->frame = wl_surface_frame(o->surface);
        wl_callback_add_listener(o->frame, FrameListenerOf(), o);
        wl_surface_commit(o->surface);
        b->busy = 1;
        b->pendingTop = 0;
        b->pendingBottom = 0x7FFF; // the display's first picture is still to come
    }
    wl_display_flush(Wl.display);
}

// ---- the hooks --------------------------------------------------------

static void OnCloseSignal(int) {
    CloseSignalled = 1;
    if (SignalPipe[1] >= 0) {
        char c = 1;
        ssize_t ignored = write(SignalPipe[1], &c, 1);
        (void)ignored;
    }
}

static void InstallSignals() {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, 0);
    sigaction(SIGINT, &action, 0);
}

static void Roundtrip() {
    if (wl_display_roundtrip(Wl.display) < 0) ConnectionLost();
}

static int Fail(const char* why) {
    snprintf(Wl.error, sizeof Wl.error, "%s", why);
    return 0;
}

static void WaylandClose();
static void InstallSignals();

// Setup: the screen is the proposed size (640x480 when none) until the
// dialog manager gives the window the dialog's (WaylandHostWindow); the
// window is made then, at once with its size and title.
static int OpenWindowed(INT* width, INT* height) {
    int w = *width > 0 ? (int)*width : 640;
    int h = *height > 0 ? (int)*height : 480;
    Wl.staging = (uint32_t*)calloc((size_t)w * (size_t)h, 4);
    if (!Wl.staging) {
        WaylandClose();
        return Fail("no memory for the window");
    }
    Wl.stagingWidth = w;
    Wl.stagingHeight = h;
    InstallSignals();
    Wl.started = 1;
    Wl.fullPending = 1;
    *width = (INT)w;
    *height = (INT)h;
    return 1;
}

static int WaylandOpen(INT* width, INT* height) {
    Wl = {};
    Wl.display = wl_display_connect(0);
    if (!Wl.display) return Fail("the Wayland compositor cannot be reached (WAYLAND_DISPLAY)");
    Wl.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (Wl.xkb) WaylandTextOpen(Wl.xkb);
    Wl.registry = wl_display_get_registry(Wl.display);
    wl_registry_add_listener(Wl.registry, &RegistryListener, 0);
    Roundtrip(); // the globals
    Roundtrip(); // the outputs' and the seat's first events
    Wl.windowed = Windowed;
    Wl.pointerShown = Windowed; // the setup window's arrow; the saver hides it (showPointer follows SetCursor)
    if (!Wl.compositor || !Wl.shm || (Wl.windowed ? !Wl.wmBase : !Wl.layerShell && !SessionLock)) {
        WaylandClose();
        return Fail(Wl.windowed ? "the Wayland compositor offers no windows (xdg_wm_base)"
                                : "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)");
    }
    int x, y, w, h;
    if (!OutputBox(&x, &y, &w, &h)) {
        WaylandClose();
        return Fail("the Wayland compositor has no output");
    }
    Wl.boxX = x;
    Wl.boxY = y;
    Wl.boxWidth = w;
    Wl.boxHeight = h;
    // HiDPI: the screen has the pixels of the outputs' scale (ChooseScale),
    // so that each shows full detail (at mixed scales the largest, and
    // outputs of a smaller one get the picture scaled down by the
    // compositor), and the dialogs' density follows it
    ChooseScale();
    ScreenSize(&w, &h);
    if (Wl.windowed) return OpenWindowed(width, height);
    Wl.staging = (uint32_t*)calloc((size_t)w * (size_t)h, 4);
    if (!Wl.staging) {
        WaylandClose();
        return Fail("no memory for the screen");
    }
    Wl.stagingWidth = w;
    Wl.stagingHeight = h;
    if (SessionLock) {
        if (!Wl.lockManager) {
            WaylandClose();
            return Fail("the Wayland compositor offers no session lock (ext-session-lock-v1)");
        }
        Wl.lock = ext_session_lock_manager_v1_lock(Wl.lockManager);
        ext_session_lock_v1_add_listener(Wl.lock, &LockListener, 0);
    }
    for (int i = 0; i < Wl.outputCount; i++) {
        if (Wl.outputs[i].placed) MakeSurface(&Wl.outputs[i]);
    }
    Roundtrip(); // the configures
    // Black at once, and the pointer's position from its enter event: the
    // corner rule asks for it as the saver window is made. A compositor
    // sends it once a surface under the pointer is mapped; wait a moment.
    ShowBlack();
    if (Wl.lock) {
        // the compositor says locked once every output shows a lock surface
        DWORD asked = WaylandTickCount();
        while (!Wl.locked && !Wl.lockFinished && WaylandTickCount() - asked < LockWaitMs) {
            Roundtrip();
            if (!Wl.locked && !Wl.lockFinished) usleep(5000);
        }
        if (!Wl.locked) {
            int refused = Wl.lockFinished;
            WaylandClose();
            return Fail(refused ? "the Wayland compositor would not lock the session (another locker holds it)"
                                : "the Wayland compositor did not lock the session");
        }
    }
    // (sway: some 60 ms after the first buffer). Without a pointer on the
    // seat there is nothing to wait for.
    DWORD asked = WaylandTickCount();
    while (Wl.pointer && !Wl.cursorKnown && WaylandTickCount() - asked < EnterWaitMs) {
        Roundtrip();
        if (!Wl.cursorKnown) usleep(5000);
    }
    InstallSignals();
    Wl.started = 1;
    Wl.fullPending = 1;
    *width = (INT)w;
    *height = (INT)h;
    return 1;
}

static void WaylandClose() {
    if (!Wl.display) return;
    if (Wl.lock && Wl.locked && !Wl.unlocked) {
        // Ended without the password (a signal): the session stays locked.
        // Nothing of the lock is destroyed; the connection just goes, as a
        // crash would let it go.
        wl_display_disconnect(Wl.display);
        free(Wl.staging);
        DropClipboard(0);
        for (int& fd : SignalPipe) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        if (Wl.started) {
            signal(SIGTERM, SIG_DFL);
            signal(SIGINT, SIG_DFL);
        }
        Wl = {};
        return;
    }
    for (int i = 0; i < Wl.outputCount; i++) {
        Output* o = &Wl.outputs[i];
        DropSurface(o);
        if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
        if (o->output) wl_output_destroy(o->output);
    }
    Wl.outputCount = 0;
    if (Wl.lock) ext_session_lock_v1_destroy(Wl.lock); // never locked: it may simply go
    if (Wl.lockManager) ext_session_lock_manager_v1_destroy(Wl.lockManager);
    DropSurface(&Wl.window);
    DropClipboard(1);
    if (Wl.viewporter) wp_viewporter_destroy(Wl.viewporter);
    if (Wl.decorations) zxdg_decoration_manager_v1_destroy(Wl.decorations);
    if (Wl.wmBase) xdg_wm_base_destroy(Wl.wmBase);
    if (Wl.keyboard) wl_keyboard_destroy(Wl.keyboard);
    if (Wl.cursorSurface) wl_surface_destroy(Wl.cursorSurface);
    if (Wl.cursorTheme) wl_cursor_theme_destroy(Wl.cursorTheme);
    if (Wl.pointer) wl_pointer_destroy(Wl.pointer);
    if (Wl.seat) wl_seat_destroy(Wl.seat);
    if (Wl.layerShell) zwlr_layer_shell_v1_destroy(Wl.layerShell);
    if (Wl.outputManager) zxdg_output_manager_v1_destroy(Wl.outputManager);
    if (Wl.shm) wl_shm_destroy(Wl.shm);
    if (Wl.compositor) wl_compositor_destroy(Wl.compositor);
    if (Wl.registry) wl_registry_destroy(Wl.registry);
    wl_display_flush(Wl.display);
    wl_display_disconnect(Wl.display);
    if (Wl.keys) xkb_state_unref(Wl.keys);
    if (Wl.keymap) xkb_keymap_unref(Wl.keymap);
    WaylandTextClose();
    if (Wl.xkb) xkb_context_unref(Wl.xkb);
    free(Wl.staging);
    if (Wl.started) {
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
    }
    for (int& fd : SignalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    char error[sizeof Wl.error];
    memcpy(error, Wl.error, sizeof error);
    Wl = {};
    memcpy(Wl.error, error, sizeof error);
}

// Read what the compositor sent, waiting up to timeout ms (-1: no limit),
// or until fd (-1: none) can be read. Our clipboard text goes on to its
// readers meanwhile (one that stalls is looked at again after
// SendStallMs at the latest).
static void Dispatch(int timeout, int fd = -1) {
    while (wl_display_prepare_read(Wl.display) != 0) {
        if (wl_display_dispatch_pending(Wl.display) < 0) ConnectionLost();
    }
    if (wl_display_flush(Wl.display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(Wl.display);
        ConnectionLost();
    }
    pollfd fds[3 + MostSends];
    ClipSend* sending[MostSends];
    int count = 0, signals = -1, sends = 0;
    fds[count++] = {wl_display_get_fd(Wl.display), POLLIN, 0};
    if (SignalPipe[0] >= 0) {
        signals = count;
        fds[count++] = {SignalPipe[0], POLLIN, 0};
    }
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0}; // the caller reads it
    for (ClipSend& send : Wl.sends) {
        if (!send.bytes) continue;
        sending[sends++] = &send;
        fds[count++] = {send.fd, POLLOUT, 0};
    }
    if (sends && (timeout < 0 || timeout > (int)SendStallMs)) timeout = (int)SendStallMs;
    int ready = poll(fds, (nfds_t)count, timeout);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(Wl.display) < 0) ConnectionLost();
    } else {
        wl_display_cancel_read(Wl.display);
    }
    if (ready > 0 && signals >= 0 && (fds[signals].revents & POLLIN)) {
        char drain[16];
        while (read(SignalPipe[0], drain, sizeof drain) > 0) {
        }
    }
    for (int i = 0; i < sends && ready > 0; i++) {
        if (fds[count - sends + i].revents) SendMore(sending[i]);
    }
    if (sends) DropStalledSends();
    if (wl_display_dispatch_pending(Wl.display) < 0) ConnectionLost();
    if (Wl.layoutChanged) FollowOutputs();
}

static int WaylandPollInput(InputEvent* event) {
    if (CloseSignalled) {
        CloseSignalled = 0;
        *event = {};
        event->kind = INPUT_CLOSE;
        event->time = WaylandTickCount();
        return 1;
    }
    if (Wl.queueCount == 0) Dispatch(0);
    if (Wl.queueCount == 0) RepeatKeys();
    if (Wl.queueCount == 0) return 0;
    *event = Wl.queue[Wl.queueHead];
    Wl.queueHead = (Wl.queueHead + 1) % InputQueueSize;
    Wl.queueCount--;
    return 1;
}

static void WaylandPresent() { Wl.presentRequested = 1; }

static int WaylandWait(DWORD deadline, int hasDeadline) {
    if (Wl.presentRequested) PresentNow();
    if (Wl.queueCount > 0 || CloseSignalled) return 1;
    int timeout = -1;
    if (hasDeadline) {
        int32_t left = (int32_t)(deadline - WaylandTickCount());
        timeout = left > 0 ? left : 0;
    }
    if (Wl.repeating) { // the held key's next repeat
        int32_t left = (int32_t)(Wl.repeatDue - WaylandTickCount());
        if (left < 0) left = 0;
        if (timeout < 0 || left < timeout) timeout = left;
    }
    Dispatch(timeout);
    RepeatKeys();
    if (Wl.presentRequested) PresentNow();
    return 1;
}

// Our text is the selection from now on (the compositor may refuse it,
// for want of a press it gave us: then the clipboard keeps what it had).
static int WaylandSetClipboard(const char* text) {
    if (!Wl.dataDevice || !text) return 0;
    char* copy = strdup(text);
    if (!copy) return 0;
    wl_data_source* source = wl_data_device_manager_create_data_source(Wl.dataManager);
    for (const auto& type : ClipTypes) wl_data_source_offer(source, type.name);
    wl_data_source_add_listener(source, &SourceListener, 0);
    wl_data_device_set_selection(Wl.dataDevice, source, Wl.pressSerial);
    // the text before goes with its source; readers still being sent it keep their copy
    if (Wl.source) wl_data_source_destroy(Wl.source);
    free(Wl.sourceText);
    Wl.source = source;
    Wl.sourceText = copy;
    wl_display_flush(Wl.display);
    return 1;
}

// The selection's text, in the first of our types its owner offers, read
// for PasteWaitMs at most; what came by then is pasted.
static int WaylandGetClipboard(char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;
    int type = -1;
    for (int i = 0; Wl.selection && i < ClipTypeCount && type < 0; i++) {
        if (Wl.selection->types & (1u << i)) type = i;
    }
    if (type < 0) return 0;
    size_t most = (size_t)capacity * 4; // UTF-8's longest characters
    if (most > MostPasteBytes) most = MostPasteBytes;
    char* bytes = (char*)malloc(most);
    int pipeFds[2];
    if (!bytes || pipe2(pipeFds, O_CLOEXEC) != 0) {
        free(bytes);
        return 0;
    }
    // only our end waits for nothing: the owner's stays as it expects it
    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    wl_data_offer_receive(Wl.selection->offer, ClipTypes[type].name, pipeFds[1]);
    close(pipeFds[1]);
    wl_display_flush(Wl.display);
    DWORD asked = WaylandTickCount();
    size_t got = 0;
    while (got < most && !CloseSignalled) {
        ssize_t n = read(pipeFds[0], bytes + got, most - got);
        if (n > 0) {
            got += (size_t)n;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) break; // all of it (or the owner failed)
        int32_t left = (int32_t)(asked + PasteWaitMs - WaylandTickCount());
        if (left <= 0) break;
        Dispatch(left, pipeFds[0]);
    }
    close(pipeFds[0]);
    int n = PlatformClipboardText(bytes, got, ClipTypes[type].latin1, buffer, capacity);
    free(bytes);
    return n;
}

// A client cannot move the pointer on Wayland.
static void WaylandShowPointer(int shown) {
    Wl.pointerShown = shown ? 1 : 0;
    SetPointerLook();
}

static int WaylandWarpCursor(INT, INT) { return 0; }

static int WaylandQueryCursor(INT* x, INT* y) {
    if (!Wl.cursorKnown) return 0;
    *x = Wl.cursorX;
    *y = Wl.cursorY;
    return 1;
}

// The overlay surfaces take the keyboard exclusively while they are
// mapped; there is nothing more to ask for. That is no lock (the session
// opens when the program ends): main.cpp refuses a protected saver here.
static int WaylandSetGrab(int) { return 1; }

static int WaylandPrimaryArea(INT* x, INT* y, INT* width, INT* height) {
    if (Wl.outputCount < 2) return 0;
    // the first output the compositor announced: sway and KDE announce the
    // one they hold primary first
    for (int i = 0; i < Wl.outputCount; i++) {
        const Output* o = &Wl.outputs[i];
        if (!o->placed || o->closed) continue;
        int w, h;
        BufferSize(o, o->width, o->height, &w, &h);
        *x = (INT)ToScreen(o->x - Wl.boxX);
        *y = (INT)ToScreen(o->y - Wl.boxY);
        *width = (INT)w;
        *height = (INT)h;
        return 1;
    }
    return 0;
}

// The right password: the session goes (unlock_and_destroy), and the
// compositor is told before anything else happens.
static void WaylandUnlockSession() {
    if (!Wl.lock || !Wl.locked) return;
    ext_session_lock_v1_unlock_and_destroy(Wl.lock);
    Wl.lock = 0;
    Wl.unlocked = 1;
    // the lock's surfaces are of no more use; the saver ends at once
    for (int i = 0; i < Wl.outputCount; i++) DropSurface(&Wl.outputs[i]);
    Roundtrip();
}

// The primary monitor's size in screen pixels, for the dialogs' DPI cap
// (in setup mode the screen is the window, not the output): the first
// output the compositor announced, as WaylandPrimaryArea takes it.
static int WaylandMonitorSize(INT* width, INT* height) {
    for (int i = 0; i < Wl.outputCount; i++) {
        const Output* o = &Wl.outputs[i];
        if (!o->placed || o->closed || o->width <= 0 || o->height <= 0) continue;
        int w, h;
        BufferSize(o, o->width, o->height, &w, &h);
        *width = (INT)w;
        *height = (INT)h;
        return 1;
    }
    return 0;
}

// A logical length for a screen length: whole logical pixels that hold it
// and, at a fractional scale, make whole screen pixels (an even number at
// 1.5), so that the compositor, which rounds the window's box to the
// output's pixels, shows each buffer pixel as one of them wherever the
// window stands.
static int LogicalLength(int screen) {
    int logical = (int)ceil(screen / Wl.scale - 1e-9);
    for (int more = 0; Wl.fractional && more < 8; more++) {
        double exact = (logical + more) * Wl.scale;
        if (fabs(exact - round(exact)) < 0.01) return logical + more;
    }
    return logical;
}

// The setup window: made at the dialog's size with its caption as title,
// fixed at that size (the compositor places it; a client cannot). Its
// logical size is the dialog's in whole logical pixels, its buffers that
// at the screen's scale (the dialog and a last column and row repeated
// where the dialog's size is no whole number of them), shown by buffer
// scale or, at a fractional scale, through a viewport.
static int WaylandHostWindow(INT width, INT height, const char* title) {
    if (!Wl.windowed || Wl.window.surface || width <= 0 || height <= 0) return 0;
    uint32_t* staging = (uint32_t*)calloc((size_t)width * (size_t)height, 4);
    if (!staging) return 0;
    free(Wl.staging);
    Wl.staging = staging;
    Wl.stagingWidth = width;
    Wl.stagingHeight = height;
    Output* o = &Wl.window;
    *o = {};
    o->x = Wl.boxX;
    o->y = Wl.boxY;
    int logicalWidth = LogicalLength(width), logicalHeight = LogicalLength(height);
    o->surfaceWidth = logicalWidth;
    o->surfaceHeight = logicalHeight;
    o->bufferWidth = ToScreen(logicalWidth);
    o->bufferHeight = ToScreen(logicalHeight);
    o->surface = wl_compositor_create_surface(Wl.compositor);
    wl_surface_set_buffer_scale(o->surface, BufferScale());
    if (Wl.fractional) {
        o->viewport = wp_viewporter_get_viewport(Wl.viewporter, o->surface);
        wp_viewport_set_destination(o->viewport, logicalWidth, logicalHeight);
    }
    o->xdgSurface = xdg_wm_base_get_xdg_surface(Wl.wmBase, o->surface);
    xdg_surface_add_listener(o->xdgSurface, &WindowSurfaceListener, o);
    o->toplevel = xdg_surface_get_toplevel(o->xdgSurface);
    xdg_toplevel_add_listener(o->toplevel, &ToplevelListener, o);
    xdg_toplevel_set_title(o->toplevel, title);
    xdg_toplevel_set_app_id(o->toplevel, "moiray");
    // The dialog draws no caption of its own in this window (the window's
    // title is the caption): the compositor is asked to frame it, as a
    // window manager frames it on X11. A compositor without the protocol
    // frames it as it likes; one that answers client-side leaves it bare.
    if (Wl.decorations) {
        o->decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(Wl.decorations, o->toplevel);
        zxdg_toplevel_decoration_v1_add_listener(o->decoration, &DecorationListener, 0);
        zxdg_toplevel_decoration_v1_set_mode(o->decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    xdg_toplevel_set_min_size(o->toplevel, logicalWidth, logicalHeight);
    xdg_toplevel_set_max_size(o->toplevel, logicalWidth, logicalHeight);
    wl_surface_commit(o->surface); // asks for the first configure
    Roundtrip();
    Wl.fullPending = 1;
    Wl.presentRequested = 1;
    return 1;
}

// 96 dots per inch a logical pixel, as X11 desktops set Xft.dpi for a
// scale: 192 at 2, and 144 at a fractional 1.5 (where the screen has the
// output's own pixels); 96 (0: the core's default) at 1.
static int WaylandDpi() { return Wl.scale > 1 ? (int)lround(96 * Wl.scale) : 0; }

static const Backend WaylandBackendRecord = {
    .name = "wayland",
    .open = WaylandOpen,
    .close = WaylandClose,
    .tickCount = WaylandTickCount,
    .pollInput = WaylandPollInput,
    .wait = WaylandWait,
    .present = WaylandPresent,
    .warpCursor = WaylandWarpCursor,
    .queryCursor = WaylandQueryCursor,
    .setGrab = WaylandSetGrab,
    .dpi = WaylandDpi,
    .idleTimerPeriod = 50,               // as on X11
    .setClipboard = WaylandSetClipboard, // the seat's data device (kernel/clipboard_text.cpp converts)
    .getClipboard = WaylandGetClipboard,
    .showHelp = DesktopShowHelp,       // xdg-open (kernel/help_viewer.cpp)
    .showPointer = WaylandShowPointer, // the arrow from the cursor theme, or none (SetPointerLook)
    .hostWindow = WaylandHostWindow,
    .primaryArea = WaylandPrimaryArea,
    .unlockSession = WaylandUnlockSession,
    .monitorSize = WaylandMonitorSize,
    .textInput = 1, // the characters from the keymap and the compose table (text.cpp)
    .bell = 0,      // no bell: Wayland has none that every compositor offers
};

const Backend* WaylandBackend() { return &WaylandBackendRecord; }

// ---- the probe --------------------------------------------------------

struct ProbeResult {
    int layerShell;
    int sessionLock;
};

static void ProbeGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    ProbeResult* r = (ProbeResult*)data;
    if (!strcmp(interface, "zwlr_layer_shell_v1")) r->layerShell = 1;
    if (!strcmp(interface, "ext_session_lock_manager_v1")) r->sessionLock = 1;
}
static void ProbeGlobalRemove(void*, wl_registry*, uint32_t) {}
static const wl_registry_listener ProbeListener = {ProbeGlobal, ProbeGlobalRemove};

int WaylandProbe(int* layerShell, int* sessionLock, char* why, size_t size) {
    *layerShell = 0;
    *sessionLock = 0;
    wl_display* display = wl_display_connect(0);
    if (!display) {
        snprintf(why, size, "the Wayland compositor cannot be reached (WAYLAND_DISPLAY)");
        return 0;
    }
    ProbeResult result = {};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &ProbeListener, &result);
    int ok = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!ok) {
        snprintf(why, size, "the Wayland compositor closed the connection");
        return 0;
    }
    *layerShell = result.layerShell;
    *sessionLock = result.sessionLock;
    return 1;
}
