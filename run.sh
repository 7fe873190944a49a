#!/usr/bin/env bash
# Installs what is missing, builds Cratel (Release) and starts it. It needs an X11 desktop
# session; `./run.sh --probe` prints where it keeps its settings and data instead.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRATEL_TESTS=OFF -DCRATEL_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)"
exec "$root/build/cratel" "$@"
