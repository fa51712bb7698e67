#!/bin/sh
# Installs what is missing on Debian 12.
#   deps.sh app    what building and running the application needs
#   deps.sh        that, plus what the tests need (compilers' test
#                  libraries, the independent readers, the virtual screen)
# Packages already present are not fetched again. Run as root, or as a
# user who may use sudo.
set -e
APP_PKGS="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
 qt6-translations-l10n libssl-dev fonts-dejavu-core fonts-urw-base35"
TEST_PKGS="libgtest-dev libgmock-dev libbenchmark-dev clang mdbtools xvfb xauth imagemagick
 poppler-utils at-spi2-core dbus python3-gi gir1.2-atspi-2.0 xdotool desktop-file-utils"
mode="${1:-test}"
PKGS="$APP_PKGS"
[ "$mode" = app ] || PKGS="$PKGS $TEST_PKGS"

missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ "$mode" != app ]; then
  # Node.js may come from another source that bundles npm (and conflicts
  # with Debian's npm package): only ask Debian for what is really absent.
  command -v node >/dev/null 2>&1 || missing="$missing nodejs"
  command -v npm >/dev/null 2>&1 || missing="$missing npm"
fi
if [ -n "$missing" ]; then
  as_root=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "deps.sh: these Debian packages are missing:$missing" >&2
      echo "deps.sh: run this script as root (or install sudo) to install them" >&2
      exit 1
    fi
    as_root="sudo"
  fi
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

if [ "$mode" != app ]; then
  # Independent reader used as a judge by the engine tests.
  root="$(cd "$(dirname "$0")/.." && pwd)"
  if [ ! -d "$root/tools/judges/node_modules/mdb-reader" ]; then
    (cd "$root/tools/judges" && npm ci --no-audit --no-fund --silent)
  fi
fi
