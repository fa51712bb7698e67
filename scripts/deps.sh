#!/bin/sh
# Installs what the build and the tests need on Debian 12 (run as root).
# Idempotent: packages already present are not fetched again.
set -e
PKGS="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgtest-dev libgmock-dev
 libbenchmark-dev clang mdbtools xvfb xauth imagemagick poppler-utils
 libssl-dev
 at-spi2-core dbus python3-gi gir1.2-atspi-2.0 xdotool"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Node.js may come from another source that bundles npm (and conflicts with
# Debian's npm package): only ask Debian for what is really absent.
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends $missing
fi
# Independent reader used as a judge by the engine tests.
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -d "$root/tools/judges/node_modules/mdb-reader" ]; then
  (cd "$root/tools/judges" && npm ci --no-audit --no-fund --silent)
fi
