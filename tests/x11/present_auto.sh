# MOIRAY_SDL_PRESENT=auto (the default) takes the colormap way only where the
# X server surely shows it: a display driver of Xorg's own (RandR
# providers) with every monitor on one provider, none of them a virtual
# machine's (Virtual-N), and no card of a virtual machine's or a USB dock's
# driver in sysfs (a sysfs of the test's own: MOIRAY_SYSFS); elsewhere true
# colour, and MOIRAY_DEBUG=present says why. Neither Xvfb nor Xorg's dummy
# driver has providers: under the dummy driver, whose two monitors are real
# CRTCs and outputs, the providers of a real driver are preloaded
# (x11_randr_providers.so). What the screen shows is the display pixel for
# pixel either way, its pixel values the palette indices or the colours
# (x11_present_check, built beside moiray).
. "$(dirname "$0")/common.bash"

CHECK="$(dirname "$MOIRAY")/x11_present_check"
[ -x "$CHECK" ] || fail "$CHECK is missing (built with the tests)"
PRELOAD="$(dirname "$MOIRAY")/x11_randr_providers.so"
[ -e "$PRELOAD" ] || fail "$PRELOAD is missing (built with the tests)"
export MOIRAY_DEBUG=present

# --help and the manual page name the values
help=$(env -u DISPLAY "$MOIRAY" --help) || fail "moiray --help did not end with 0"
page=$(MANWIDTH=1000 man -l "$(dirname "$0")/../../docs/man/moiray.6" 2>/dev/null | col -b) || fail "moiray.6 does not render"
for word in MOIRAY_SDL_PRESENT auto palette shm surface sdl-palette MOIRAY_DEBUG "grey ramps"; do
    grep -qF -- "$word" <<<"$help" || fail "moiray --help does not name $word"
    grep -qF -- "$word" <<<"$page" || fail "moiray(6) does not name $word"
done

# sysfs CARD=DRIVER...: a sysfs of the test's own whose cards have these
# drivers, linked as the kernel links them (class/drm/cardN/device/driver).
sysfs() {
    local root="$WORK/sys.$RANDOM" card
    mkdir -p "$root/class/drm"
    for card in "$@"; do
        mkdir -p "$root/devices/${card%%=*}" "$root/bus/pci/drivers/${card#*=}" "$root/class/drm/${card%%=*}"
        ln -s "../../../bus/pci/drivers/${card#*=}" "$root/devices/${card%%=*}/driver"
        ln -s "../../../devices/${card%%=*}" "$root/class/drm/${card%%=*}/device"
    done
    echo "$root"
}

# way PROVIDERS WAY WHY CARD=DRIVER...: with these providers
# (x11_randr_providers' MOIRAY_TEST_PROVIDERS; "-" for the server's own) and
# a sysfs of these cards, auto shows the display as WAY (colormap or
# truecolour) and says WHY (a pattern of its line on stderr).
way() {
    local providers=$1 want=$2 why=$3 root preload=$PRELOAD
    shift 3
    root=$(sysfs "$@")
    [ "$providers" = - ] && preload=
    # (the sanitizer's runtime is then not the first library: it may be so)
    MOIRAY_SYSFS=$root MOIRAY_TEST_PROVIDERS=$providers LD_PRELOAD=$preload \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
        "$CHECK" "$want" 2>"$WORK/moiray.err" ||
        fail "auto did not show the display as $want with providers $providers and the cards $*"
    grep -q "presentation: the saver window: .*$why" "$WORK/moiray.err" ||
        fail "auto did not say \"$why\" with providers $providers and the cards $*"
}

start_xvfb 640 480
way - truecolour "true colour in shared memory: the X server has no RandR providers"
kill -TERM "$HOLDER_PID" "$XVFB_PID" 2>/dev/null
wait "$HOLDER_PID" "$XVFB_PID" 2>/dev/null
HOLDER_PID= XVFB_PID=

start_two_heads 640 480
REAL="the palette in the window's colormap (a real display driver on one GPU"
while IFS='|' read -r providers want why cards; do
    # shellcheck disable=SC2086 # the cards are words
    way "$providers" "$want" "$why" $cards
done <<TABLE
-|truecolour|the X server has no RandR providers|card0=amdgpu
one|colormap|$REAL|card0=amdgpu
one|colormap|$REAL|
one|colormap|$REAL|card0=i915 card1=nouveau
two|truecolour|the monitors are not all on one RandR provider|card0=amdgpu
virtual|truecolour|a monitor is named Virtual-[0-9]*, a virtual machine's display|card0=amdgpu
one|truecolour|card0 is driven by virtio_gpu, a virtual machine's GPU|card0=virtio_gpu
one|truecolour|card1 is driven by evdi, a DisplayLink USB dock|card0=i915 card1=evdi
one|truecolour|card0 is driven by simpledrm|card0=simpledrm
TABLE
# palette takes the colormap on trust, also where auto would not
MOIRAY_SDL_PRESENT=palette MOIRAY_SYSFS=$(sysfs card0=virtio_gpu) "$CHECK" colormap 2>"$WORK/moiray.err" ||
    fail "MOIRAY_SDL_PRESENT=palette did not show the display through the colormap"
exit 0
