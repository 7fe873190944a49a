#!/usr/bin/env bash
# The wiring check on small trees: which calls of a shared instance it allows and which it names.
# Usage: wiring-check.sh <scripts/wiring-check.py>
set -uo pipefail
check="$1"
source "$(dirname "$0")/check-cases.sh"

# expect <case> <exit code> <text the output must hold, or ""> <file> <line>
expect() {
  local root="$work/$1"
  mkdir -p "$root/main" "$root/platform" "$root/$(dirname "$4")"
  printf '%s\n' "$5" >"$root/$4"
  verdict "$1" "$2" "$3" "$root"
}

expect call-in-the-engine 1 "main/search/S.cpp:1: Prefs::shared()" \
  main/search/S.cpp 'const Prefs& prefs = Prefs::shared();'
expect call-in-a-platform-part 1 "platform/x11/K.cpp:1: Defaults::standard()" \
  platform/x11/K.cpp 'auto& store = Defaults::standard();'
expect default-argument 1 "main/ui/Theme.h:1: Prefs::shared()" \
  main/ui/Theme.h 'static int rowHeight(const Prefs& prefs = Prefs::shared());'
expect call-in-a-definition-body 1 "main/core/P.cpp:1: Defaults::standard()" \
  main/core/P.cpp 'Prefs& Prefs::shared() { return make(Defaults::standard()); }'
expect definition 0 "" \
  main/search/Pins.cpp 'Pins& Pins::shared() {'
expect qualified-definition 0 "" \
  platform/x11/X.cpp 'x11::X11Keyboard& X11Keyboard::shared() {'
expect composition-root 0 "" \
  main/app/AppParts.cpp 'static Prefs prefs(Defaults::standard(), {}, home);'
expect entry-point 0 "" \
  main/main.cpp 'AppDelegate delegate(AppDelegate::Services::standard());'
expect comment 0 "" \
  main/index/IndexRoots.h '// Once read from Prefs::shared(); now passed in.'
expect tests-are-outside 0 "" \
  tests/panel/P.cpp 'Prefs& prefs = Prefs::shared();'

finish
