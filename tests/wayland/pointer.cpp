// The Wayland window tests' pointer: a virtual pointer on the compositor's
// seat (a headless compositor has none of its own), driven by lines on
// standard input, one command each:
//   at X Y W H     the pointer to (X, Y) of a W x H output layout
//   by DX DY       the pointer moved by (DX, DY)
//   click N        button N (0 left, 1 middle, 2 right) pressed and released
// It prints "ready" once the pointer exists and "ok" after each command has
// reached the compositor; the pointer goes with the program at the end of
// its input.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static wl_seat* Seat;
static zwlr_virtual_pointer_manager_v1* Manager;

static void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (!strcmp(interface, wl_seat_interface.name) && !Seat)
        Seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, 1);
    if (!strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        Manager = (zwlr_virtual_pointer_manager_v1*)wl_registry_bind(registry, name,
                                                                     &zwlr_virtual_pointer_manager_v1_interface, 1);
}
static void GlobalRemove(void*, wl_registry*, uint32_t) {}
static const wl_registry_listener Listener = {Global, GlobalRemove};

int main() {
    wl_display* display = wl_display_connect(0);
    if (!display) {
        fprintf(stderr, "wayland_pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Listener, 0);
    wl_display_roundtrip(display);
    if (!Manager) {
        fprintf(stderr, "wayland_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(Manager, Seat);
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);
    char line[128];
    uint32_t time = 1;
    while (fgets(line, sizeof line, stdin)) {
        unsigned x, y, w, h;
        double dx, dy;
        int button;
        time += 10;
        if (sscanf(line, "at %u %u %u %u", &x, &y, &w, &h) == 4) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, time, x, y, w, h);
        } else if (sscanf(line, "by %lf %lf", &dx, &dy) == 2) {
            zwlr_virtual_pointer_v1_motion(pointer, time, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        } else if (sscanf(line, "click %d", &button) == 1) {
            uint32_t code = button == 0 ? BTN_LEFT : button == 1 ? BTN_MIDDLE : BTN_RIGHT;
            zwlr_virtual_pointer_v1_button(pointer, time, code, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, time + 5, code, WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            fprintf(stderr, "wayland_pointer: not understood: %s", line);
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        printf("ok\n");
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
