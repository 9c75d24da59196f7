#!/usr/bin/env bash
# Installs the Debian packages Moiray needs, when they are missing.
#   scripts/deps.sh build   what building and running the program needs
#   scripts/deps.sh test    that, plus what the tests need (Xvfb, xdotool, ...)
#   scripts/deps.sh bench   that, plus what the cost benchmarks compare against
# As root it runs apt-get; otherwise it prints the apt-get line to run.
set -euo pipefail
what=${1:-build}
packages=(build-essential cmake pkg-config libsdl2-dev libxext-dev libxfixes-dev libxrandr-dev libfreetype-dev libfontconfig1-dev
          libpng-dev libgif-dev libcrypt-dev fonts-dejavu-core fonts-liberation
          libwayland-dev wayland-protocols libxkbcommon-dev) # the Wayland back end
packages+=(xdg-utils) # at run time: xdg-open shows the help pages
if [ "$what" = test ] || [ "$what" = bench ]; then
  packages+=(clang-format libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool xclip x11-apps x11-utils imagemagick
             xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
             python3 man-db libxml2-utils desktop-file-utils xscreensaver xsecurelock procps valgrind
             twm xcompmgr openbox x11-xkb-utils xkb-data # layouts for the keyboard test (setxkbmap)
             fonts-urw-base35 # a competing face (Nimbus Sans, CFF) for the font tests
             dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi libnss-wrapper # xscreensaver-settings read by AT-SPI
             lintian dpkg-dev file # the Debian package's test (scripts/package.sh)
             sway grim wtype swayidle xwayland # tests/wayland: a headless compositor, screenshots, keys, an idle daemon
             wl-clipboard # tests/wayland: another client's copy and paste
             clang-14 libclang-rt-14-dev) # clang and libFuzzer: scripts/fuzz.sh
fi
if [ "$what" = bench ]; then
  packages+=(xscreensaver-data-extra procps)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Moiray needs these Debian packages. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
