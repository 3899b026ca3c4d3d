#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kwelta need, when any is missing.
# Safe to run again: it does nothing when everything is there. Needs root or sudo for an install.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ make pkg-config clang-format clang libclang-rt-14-dev
    # a compiler cache: a fresh clone or a second worktree compiles only what changed
    ccache
    qt6-base-dev qt6-charts-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
    qt6-qpa-plugins libgl-dev libqt6opengl6-dev
    libxcb1-dev libxcb-xkb-dev libxcb-xtest0-dev libxcb-xfixes0-dev libxkbcommon-dev libxkbcommon-x11-dev
    # the Wayland virtual keyboard: libwayland-client, and wayland-scanner (libwayland-bin) for its protocol code
    libwayland-dev libwayland-bin
    # KWin's fake input and key state protocols, whose descriptions the KDE Plasma backend is generated from
    plasma-wayland-protocols
    # running and testing on an X server of our own
    xvfb xauth xkb-data x11-xkb-utils fonts-dejavu-core
    # the default fonts of Debian's desktops, which every panel must fit in: GNOME's Cantarell, KDE's
    # Noto Sans; Xfce, MATE and LXQt use DejaVu Sans
    fonts-cantarell fonts-noto-core
    # typing into Wayland windows: a headless sway and its XWayland, Qt's Wayland plugin for the program
    # and the receiver window, setpriv to run sway as another user when the tests run as root (sway
    # refuses root)
    sway xwayland qt6-wayland util-linux
    # typing on KDE Plasma: a headless kwin_wayland in a private session bus (tst_kdetyping)
    kwin-wayland dbus-bin
    # the notification-area tests: a tray host, a window manager to minimise with, pointer clicks
    trayer openbox xdotool
    # the reachability tests' scratch host: a network namespace, a veth pair, sysctl inside it
    iproute2 procps
    # the portals' tests: a private session bus with a stand-in portal on it
    dbus-daemon
    # typing through the RemoteDesktop portal on a real headless GNOME: mutter as the compositor, the
    # portal and its GNOME backend, a session bus of the test's own (dbus-run-session), the accessibility
    # bus and pyatspi to answer the desktop's consent dialog as a user would, GLib's Python bindings for
    # the stand-in of localed that hands mutter its keyboard layout, foot as a native terminal to watch
    # the typing by hand
    mutter xdg-desktop-portal xdg-desktop-portal-gnome dbus-user-session dbus-bin at-spi2-core
    gir1.2-atspi-2.0 python3-pyatspi python3-gi foot
    # the start-up entry read back as the desktops read it
    libglib2.0-bin desktop-file-utils
    # the Debian package (the icon tool, dpkg-shlibdeps) and its check (scripts/package-check.sh)
    qt6-svg-dev dpkg-dev lintian appstream libcap2-bin file binutils man-db
    # typing characters the layout lacks: xterm running cat, a receiver that looks its keys up through Xlib
    xterm
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Root or sudo is needed to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
