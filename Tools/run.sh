#!/usr/bin/env bash
# Installs what is missing, builds the engine and the demo bundle and runs the
# player command headless (its options pass through: velmo --help).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$VELMO_ROOT/build" -j "$JOBS" --target velmo
"$VELMO_ROOT/build/Classes/velmo" "$@"
