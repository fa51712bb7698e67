#!/bin/sh
# Installs what the build and the tests need on Debian 12 (run as root).
# Idempotent: packages already present are not fetched again.
set -e
PKGS="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgtest-dev libgmock-dev
 libbenchmark-dev clang mdbtools nodejs npm xvfb xauth imagemagick poppler-utils
 libssl-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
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
