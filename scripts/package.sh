#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, desktop-file-validate and appstreamcli, installs it, starts
# the installed game from its desktop entry under Xvfb, and removes it again. Needs root (or sudo) to install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Debian's hardening: fortified functions, stack protector, read-only relocations bound now (PIE is the
# compiler's default).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset package \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset package
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/zertanki_*.deb)
echo "== built $deb"

echo "== lintian --pedantic"
# Clean but for the tag that only an upload to the archive would answer.
lintian --pedantic --suppress-tags initial-upload-closes-no-bugs --fail-on error,warning,info,pedantic "$deb" 2>&1 \
  | grep -v "root privileges" || true
lintian --pedantic --suppress-tags initial-upload-closes-no-bugs --fail-on error,warning,info,pedantic "$deb" \
  >/dev/null 2>&1

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build-package >/dev/null
echo "== desktop-file-validate"
desktop-file-validate "$stage"/usr/share/applications/*.desktop
echo "== appstreamcli validate"
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml

echo "== install"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
python3 tests/package/start_installed.py
echo "== remove"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zertanki >/dev/null
if dpkg-query -W -f='${Status}' zertanki 2>/dev/null | grep -q 'install ok installed' || [ -e /usr/games/zertanki ]; then
  echo "the package was not removed cleanly" >&2
  exit 1
fi
echo "== the package installs, starts and removes cleanly"
