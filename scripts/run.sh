#!/bin/sh
# Installs what is missing, builds the application, creates the demo
# databases when none exist yet and starts the application.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"$(nproc)" --target orvane-pro
exec "$root/build/src/orvane-pro"
