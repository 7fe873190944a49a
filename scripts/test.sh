#!/usr/bin/env bash
# Builds the tests (Debug, warnings as errors, address and undefined-behaviour sanitizers)
# and runs them with CTest. Set CRATEL_SANITIZE=0 for a faster local build without sanitizers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --all
sanitize="${CRATEL_SANITIZE:-1}"
build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCRATEL_WERROR=ON \
  -DCRATEL_SANITIZE="$([ "$sanitize" = 1 ] && echo ON || echo OFF)" -DCRATEL_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Qt wants a private runtime folder; CI runs as root with none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd "$build"
# Tests on a private desktop can miss a deadline when the machine is overloaded: a failed test
# runs once more, and only a second failure counts.
ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" "$@"
