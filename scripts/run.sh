#!/bin/sh
# Installs what is missing, builds the application, creates the demo
# databases when none exist yet and starts the application.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"$(nproc)" --target orvane-pro orvane-mkdb
# Demo databases at the application's default paths, unless files are there
# already (they are never replaced).
"$root/build/tools/orvane-mkdb/orvane-mkdb" --demo --keep-existing
exec "$root/build/src/orvane-pro"
