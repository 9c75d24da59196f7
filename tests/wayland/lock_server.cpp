// A small Wayland compositor of the tests' own, for the session lock, which
// no compositor in Debian 12 offers: one 640x480 output, a seat with a
// keyboard (a US keymap), shared-memory buffers, surfaces that show nothing,
// and ext-session-lock-v1. It says what happens on standard output, a line
// each:
//   socket NAME        listening (WAYLAND_DISPLAY=NAME, in XDG_RUNTIME_DIR)
//   lock               a client asked to lock the session
//   locked             the session is locked (sent once a lock surface shows
//                      a buffer)
//   refused            the lock was answered with finished (see "refuse")
//   frames N           a lock surface's Nth buffer (every 10th is said)
//   unlocked           the client let the session go (unlock_and_destroy)
//   gone locked|open   a client's connection went, and the session with it
// and takes commands on standard input:
//   type TEXT          the keys of TEXT (a-z, 0-9, space) pressed and released
//   key return|escape  that key
//   refuse             the next lock is answered with finished
//   quit               the end
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ext-session-lock-v1-server-protocol.h"

// Runs a minimal Wayland server on a single-threaded event loop, so that a test can drive a
// session-lock client through text lines and watch what it does. Client requests arrive through
// the tables of handlers registered by the Bind functions, while commands on standard input arrive
// through a descriptor watched by the same loop; handlers therefore never overlap, and the
// file-level state needs no locking. A lock request records the resource and client, the first
// buffer on a lock surface turns that into a locked session, and the unlock request or the
// client's disconnection ends it. Nothing is drawn: buffers are only counted and handed back.
static wl_display* Display;
// Holds live keyboard resources from all clients; GetKeyboard adds one and its destructor takes it
// out, so Key never sends to a destroyed resource.
static std::vector<wl_resource*> Keyboards;
static std::string KeymapText;
static int RefuseNext;
static int Locked;   // the session is locked
static int Unlocked; // ... and was let go
// The lock in progress or held. It is null before a lock, after a refused one, and once the
// resource is destroyed, which is what keeps SurfaceCommit from announcing a lock that no longer
// exists.
static wl_resource* LockResource;
// Kept separately from LockResource because it must outlive it: a client may destroy its lock
// object and stay connected, and ClientGone still has to recognise it.
static wl_client* LockClient;
// Shared by key events and lock surface configures, so serials rise across both.
static uint32_t Serial = 1;

// The format may use the text, the text and then the number, or neither, since printf ignores
// surplus arguments; the number alone would be misread. Flushing after each line matters because
// stdout to a pipe is block-buffered, and a test waiting for a line would otherwise hang.
static void Say(const char* format, const char* text = "", int number = 0) {
    printf(format, text, number);
    fputc('\n', stdout);
    fflush(stdout);
}

static void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// ---- surfaces -------------------------------------------------------------

struct Surface {
    wl_resource* resource;
    // Null when nothing was attached since the last commit, or when the client attached a null
    // buffer; such a commit counts nothing.
    wl_resource* pending; // the attached buffer, not yet committed
    wl_list frames;       // callbacks asked for since the last commit
    int lockSurface;      // a lock surface's
    int buffers;          // buffers committed
};

static void SurfaceAttach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t) {
    ((Surface*)wl_resource_get_user_data(resource))->pending = buffer;
}
static void SurfaceDamage(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
// The callback is queued at the tail of the surface's list, so callbacks are answered in the order
// they were asked for. Its destructor unlinks it, so the list stays correct whether the callback
// ends by a commit, with its surface or with the client.
static void SurfaceFrame(wl_client* client, wl_resource* resource, uint32_t id) {
    Surface* s = (Surface*)wl_resource_get_user_data(resource);
    wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    wl_resource_set_implementation(callback, 0, 0, [](wl_resource* r) { wl_list_remove(wl_resource_get_link(r)); });
    wl_list_insert(s->frames.prev, wl_resource_get_link(callback));
}
static void SurfaceRegion(wl_client*, wl_resource*, wl_resource*) {}
// Applies the attached buffer, then answers the waiting frame callbacks. These are answered even
// if no buffer came with the commit, and without any delay, so a client that paces itself by them
// is not held to the output's refresh rate.
static void SurfaceCommit(wl_client*, wl_resource* resource) {
    Surface* s = (Surface*)wl_resource_get_user_data(resource);
    if (s->pending) {
        // "shown" at once, and given back
        wl_buffer_send_release(s->pending);
        s->pending = 0;
        s->buffers++;
        // The remainder 1 reports buffers 1, 11, 21 and so on, so the very first one is always
        // said, and it is said before "locked".
        if (s->lockSurface && s->buffers % 10 == 1) Say("frames %s%d", "", s->buffers);
        // Only the first buffer after a Lock passes this test: Locked then stays set until the
        // next Lock or until the client goes. A refused lock never sets LockResource, so it can't
        // get here either.
        if (s->lockSurface && LockResource && !Locked) {
            Locked = 1;
            ext_session_lock_v1_send_locked(LockResource);
            Say("locked");
        }
    }
    wl_resource* callback;
    wl_resource* next;
    // The safe form of the loop is needed because destroying a callback unlinks it from the list
    // being walked.
    wl_resource_for_each_safe(callback, next, &s->frames) {
        wl_callback_send_done(callback, 0);
        wl_resource_destroy(callback);
    }
}
static void SurfaceTransform(wl_client*, wl_resource*, int32_t) {}
static void SurfaceScale(wl_client*, wl_resource*, int32_t) {}
static void SurfaceDamageBuffer(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
static void SurfaceOffset(wl_client*, wl_resource*, int32_t, int32_t) {}
// The entries must follow the order of requests in the protocol. SurfaceRegion stands in for both
// the opaque and the input region, and the last entry, offset, belongs to version 5, above the
// version 4 that main advertises.
static const struct wl_surface_interface SurfaceImplementation = {
    Destroy,       SurfaceAttach,    SurfaceDamage, SurfaceFrame,        SurfaceRegion, SurfaceRegion,
    SurfaceCommit, SurfaceTransform, SurfaceScale,  SurfaceDamageBuffer, SurfaceOffset};

// Runs on a destroy request and also when the client disconnects. The callbacks must go before the
// Surface is freed, because their destructors write to the list whose head lives inside it.
static void SurfaceGone(wl_resource* resource) {
    Surface* s = (Surface*)wl_resource_get_user_data(resource);
    wl_resource* callback;
    wl_resource* next;
    wl_resource_for_each_safe(callback, next, &s->frames) wl_resource_destroy(callback);
    delete s;
}

static void RegionAdd(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
static const struct wl_region_interface RegionImplementation = {Destroy, RegionAdd, RegionAdd};

static void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
    Surface* s = new Surface{};
    // An empty wl_list points to itself, so the zeroed head from Surface{} would not do for
    // inserting or walking.
    wl_list_init(&s->frames);
    s->resource = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    wl_resource_set_implementation(s->resource, &SurfaceImplementation, s, SurfaceGone);
}
static void CreateRegion(wl_client* client, wl_resource* compositor, uint32_t id) {
    wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
    wl_resource_set_implementation(region, &RegionImplementation, 0, 0);
}
static const struct wl_compositor_interface CompositorImplementation = {CreateSurface, CreateRegion};
static void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_compositor_interface, version, id);
    wl_resource_set_implementation(r, &CompositorImplementation, 0, 0);
}

// ---- the output and the seat ------------------------------------------------

static wl_resource* OutputResource;
static const struct wl_output_interface OutputImplementation = {Destroy};
// Describes the output as soon as it is bound. The refresh rate is in millihertz, so 60000 is 60
// Hz. Scale and done exist only from version 2, and done comes last because it tells the client
// that the set of properties is complete.
static void BindOutput(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_output_interface, version, id);
    wl_resource_set_implementation(r, &OutputImplementation, 0, 0);
    wl_output_send_geometry(r, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "tests", "lock", WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, 640, 480, 60000);
    if (version >= 2) {
        wl_output_send_scale(r, 1);
        wl_output_send_done(r);
    }
    OutputResource = r;
}

static const struct wl_keyboard_interface KeyboardImplementation = {Destroy};
static const struct wl_pointer_interface PointerImplementation = {
    [](wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {}, Destroy};

// Creates the keyboard and sends its keymap before any key can reach it, since Key sees the
// keyboard only after the push at the end.
static void GetKeyboard(wl_client* client, wl_resource* seat, uint32_t id) {
    wl_resource* keyboard = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(keyboard, &KeyboardImplementation, 0, [](wl_resource* r) {
        for (size_t i = 0; i < Keyboards.size(); i++)
            if (Keyboards[i] == r) Keyboards.erase(Keyboards.begin() + (long)i);
    });
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    // The extra byte carries the terminating NUL, which clients that map the file and parse it as
    // a string rely on.
    size_t size = KeymapText.size() + 1;
    if (fd >= 0 && ftruncate(fd, (off_t)size) == 0 && write(fd, KeymapText.c_str(), size) == (ssize_t)size)
        wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    // Closing here is fine after the send, because libwayland duplicates the descriptor when it
    // queues the event.
    if (fd >= 0) close(fd);
    // A rate of 0 turns key repeat off, so a slow test run can't produce extra characters. The
    // event exists only from version 4.
    if (wl_resource_get_version(keyboard) >= 4) wl_keyboard_send_repeat_info(keyboard, 0, 0);
    Keyboards.push_back(keyboard);
}
static void GetPointer(wl_client* client, wl_resource* seat, uint32_t id) {
    wl_resource* pointer = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(pointer, &PointerImplementation, 0, 0);
}
static void GetTouch(wl_client*, wl_resource*, uint32_t) {}
static const struct wl_seat_interface SeatImplementation = {GetPointer, GetKeyboard, GetTouch, Destroy};
static void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(r, &SeatImplementation, 0, 0);
    // Only a keyboard is announced, so clients have no reason to ask for a pointer or touch.
    wl_seat_send_capabilities(r, WL_SEAT_CAPABILITY_KEYBOARD);
    if (version >= 2) wl_seat_send_name(r, "seat0");
}

// Sends a press and a release to every keyboard of every client, whatever has focus. The code is
// an evdev one; the client adds 8 to get the XKB keycode. The flush pushes the events out now
// instead of at the loop's next turn.
static void Key(uint32_t code) {
    for (wl_resource* keyboard : Keyboards) {
        wl_keyboard_send_key(keyboard, Serial++, 0, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_keyboard_send_key(keyboard, Serial++, 0, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    wl_display_flush_clients(Display);
}

// The evdev code of a key of the US layout that types c; 0 for none.
static uint32_t CodeOf(char c) {
    // The two tables run in parallel along the keyboard rows: 'd' is at index 12, where
    // letterCodes holds 32. The codes jump between rows, so they can't be computed from the
    // position.
    static const char letters[] = "qwertyuiopasdfghjklzxcvbnm";
    static const uint32_t letterCodes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                           33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    // The digit keys run 1 to 9 and then 0, so '3' gives KEY_1 + 2, while '0' needs its own case.
    if (c >= '1' && c <= '9') return (uint32_t)(KEY_1 + (c - '1'));
    if (c == '0') return KEY_0;
    if (c == ' ') return KEY_SPACE;
    // Capitals are folded to lower case, so 'A' types a plain a, with no shift.
    const char* at = strchr(letters, tolower((unsigned char)c));
    // strchr also finds the terminating NUL, so without the test of c a zero character would read
    // entry 26 of a table that ends at 25.
    return at && c ? letterCodes[at - letters] : 0;
}

// ---- the session lock -------------------------------------------------------

static void LockSurfaceAck(wl_client*, wl_resource*, uint32_t) {}
static const struct ext_session_lock_surface_v1_interface LockSurfaceImplementation = {Destroy, LockSurfaceAck};

// Marks the underlying surface, so that its commits count towards the lock, and sends the
// configure straight away, since a client must wait for the size before it attaches a buffer.
static void GetLockSurface(wl_client* client, wl_resource*, uint32_t id, wl_resource* surface, wl_resource*) {
    wl_resource* r = wl_resource_create(client, &ext_session_lock_surface_v1_interface, 1, id);
    wl_resource_set_implementation(r, &LockSurfaceImplementation, 0, 0);
    ((Surface*)wl_resource_get_user_data(surface))->lockSurface = 1;
    ext_session_lock_surface_v1_send_configure(r, Serial++, 640, 480);
}
// Says "unlocked" only if the session had been locked; before that the object just goes. Locked
// stays set beside Unlocked, and the pair lets ClientGone tell a proper unlock from a client that
// left, or used plain destroy, while the session was locked.
static void UnlockAndDestroy(wl_client*, wl_resource* resource) {
    if (Locked) {
        Unlocked = 1;
        Say("unlocked");
    }
    wl_resource_destroy(resource);
}
static const struct ext_session_lock_v1_interface LockImplementation = {Destroy, GetLockSurface, UnlockAndDestroy};

static void Lock(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &ext_session_lock_v1_interface, 1, id);
    // The comparison matters because a refused lock's resource may be destroyed while another one
    // is current, and that must not clear it.
    wl_resource_set_implementation(r, &LockImplementation, 0, [](wl_resource* gone) {
        if (gone == LockResource) LockResource = 0;
    });
    Say("lock");
    if (RefuseNext) {
        // One "refuse" serves one lock request; the following one is accepted again.
        RefuseNext = 0;
        ext_session_lock_v1_send_finished(r);
        Say("refused");
        return;
    }
    LockResource = r;
    LockClient = client;
    // Accepting a request does not lock yet: SurfaceCommit does so at the first buffer, and both
    // flags start afresh for this lock.
    Locked = 0;
    Unlocked = 0;
}
static const struct ext_session_lock_manager_v1_interface LockManagerImplementation = {Destroy, Lock};
static void BindLockManager(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &ext_session_lock_manager_v1_interface, version, id);
    wl_resource_set_implementation(r, &LockManagerImplementation, 0, 0);
}

// ---- clients and commands ----------------------------------------------------

static wl_listener ClientCreated;
// Reports only the client that last had a lock accepted; others leave silently. The session counts
// as locked if it was locked and never released, and as open if the client unlocked or left before
// showing a buffer.
static void ClientGone(wl_listener* listener, void* data) {
    if ((wl_client*)data == LockClient) {
        Say(Locked && !Unlocked ? "gone %slocked" : "gone %sopen");
        // Cleared because a later client could be allocated at the same address and be taken for
        // this one.
        LockClient = 0;
        Locked = 0;
    }
    // Each client has its own heap-allocated listener, which must be unlinked before it is freed.
    wl_list_remove(&listener->link);
    delete listener;
}
static void OnClientCreated(wl_listener*, void* data) {
    wl_listener* gone = new wl_listener{};
    gone->notify = ClientGone;
    wl_client_add_destroy_listener((wl_client*)data, gone);
}

// Collects input until a newline, as a read may end mid-line or bring several lines; an unfinished
// line waits in the static buffer for the next call. Unknown lines are ignored.
static int Command(int fd, uint32_t, void*) {
    static std::string buffer;
    char chunk[256];
    ssize_t n = read(fd, chunk, sizeof chunk);
    // End of input also stops the server, so it does not outlive a test that closes the pipe or
    // dies.
    if (n <= 0) {
        wl_display_terminate(Display);
        return 0;
    }
    buffer.append(chunk, (size_t)n);
    size_t end;
    while ((end = buffer.find('\n')) != std::string::npos) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        if (line.rfind("type ", 0) == 0) {
            for (char c : line.substr(5))
                if (uint32_t code = CodeOf(c)) Key(code);
        } else if (line == "key return") {
            Key(KEY_ENTER);
        } else if (line == "key escape") {
            Key(KEY_ESC);
        } else if (line == "refuse") {
            RefuseNext = 1;
        } else if (line == "quit") {
            // This only asks the loop to stop, so lines already buffered after "quit" are still
            // carried out.
            wl_display_terminate(Display);
        }
    }
    return 0;
}

int main() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : 0;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : 0;
    if (!text) {
        fprintf(stderr, "lock_server: no US keymap (xkb-data)\n");
        return 1;
    }
    KeymapText = text;
    free(text);
    Display = wl_display_create();
    // Picks a free socket name, so several servers can share a runtime directory; the test learns
    // the name from the "socket" line.
    const char* socket = wl_display_add_socket_auto(Display);
    if (!socket) {
        fprintf(stderr, "lock_server: no socket (XDG_RUNTIME_DIR)\n");
        return 1;
    }
    wl_display_init_shm(Display);
    wl_global_create(Display, &wl_compositor_interface, 4, 0, BindCompositor);
    wl_global_create(Display, &wl_output_interface, 2, 0, BindOutput);
    wl_global_create(Display, &wl_seat_interface, 5, 0, BindSeat);
    wl_global_create(Display, &ext_session_lock_manager_v1_interface, 1, 0, BindLockManager);
    ClientCreated.notify = OnClientCreated;
    wl_display_add_client_created_listener(Display, &ClientCreated);
    wl_event_loop_add_fd(wl_display_get_event_loop(Display), 0, WL_EVENT_READABLE, Command, 0);
    // Said last, once the globals and the client listener are in place.
    Say("socket %s", socket);
    wl_display_run(Display);
    // Disconnects the remaining clients before the display goes, which runs ClientGone, so a
    // client still holding a lock gives a final "gone" line on quit too.
    wl_display_destroy_clients(Display);
    wl_display_destroy(Display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}
