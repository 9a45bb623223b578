#!/usr/bin/env bash
# Installs the Debian 12 packages one use of the project needs; returns at once when all are present.
# Usage: scripts/install-deps.sh [play|test|package]   (default: test)
#   play     building and playing the game
#   test     play, plus the tests, benchmarks, fuzzing and the real-window suites
#   package  play, plus building and checking the Debian package
set -euo pipefail

play=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev qt6-translations-l10n qt6-wayland
  fonts-dejavu-core fonts-liberation2
)
desktop=(xvfb xdotool x11-utils python3)
case "${1:-test}" in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${desktop[@]}"
                  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev imagemagick
                  dbus-bin at-spi2-core python3-pyatspi weston python3-xlib) ;;
  package) packages=("${play[@]}" "${desktop[@]}" lintian desktop-file-utils appstream gzip dpkg-dev) ;;
  *) echo "usage: $0 [play|test|package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing packages. As root, run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
