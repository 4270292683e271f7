#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs the main program.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$VELMO_ROOT/build" -j "$JOBS" --target velmo
"$VELMO_ROOT/build/Classes/velmo" "$@"
