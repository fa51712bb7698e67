#!/bin/sh
# Installs what is missing, builds the application, creates the demo
# databases when none exist yet and starts the application.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" app
# The application alone, in a build folder of its own (the tests' folder
# needs their libraries).
build="$root/build-app"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target orvane-pro orvane-mkdb
# Demo databases at the application's default paths, unless files are there
# already (they are never replaced).
"$build/tools/orvane-mkdb/orvane-mkdb" --demo --keep-existing
exec "$build/src/orvane-pro"
