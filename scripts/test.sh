#!/usr/bin/env bash
# Builds the tests (Debug, warnings as errors, address and undefined-behaviour sanitizers)
# and runs them with CTest. Set CRATEL_SANITIZE=0 for a faster local build without sanitizers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --all
python3 "$root/scripts/include-graph.py" "$root"
python3 "$root/scripts/wiring-check.py" "$root"
sanitize="${CRATEL_SANITIZE:-1}"
build="$root/build-test"
# Line tables only: sanitizer reports keep their file:line, and the build takes 4.2 GB of disk
# instead of 5.7 GB with full debug information (a CI machine's disk can be nearly full).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCRATEL_WERROR=ON \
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
failed_log=Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
status=0
ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
[ "$status" -ne 0 ] && [ -s "$failed_log" ] || exit "$status"
# A test on a private desktop (the X11 and Wayland programs, label "desktop") can miss a deadline
# when the machine is overloaded: each that failed runs once more, and only a second failure
# counts. Any other failure counts at once.
declare -A desktop=()
while read -r number; do desktop[$number]=1; done < <(ctest -N -L desktop -FA '.*' | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p')
retry=()
status=0
while IFS= read -r entry; do
  number="${entry%%:*}"
  if [ -n "${desktop[$number]:-}" ]; then
    echo "Retrying desktop test ${entry#*:} (failed once)"
    retry+=("$number")
  else
    status=1
  fi
done <"$failed_log"
if [ ${#retry[@]} -gt 0 ]; then
  # The fixtures were made by the first run.
  ctest --output-on-failure -j"$(nproc)" -FS made_fixtures -I "0,0,0,$(IFS=,; echo "${retry[*]}")" || status=1
fi
exit "$status"
