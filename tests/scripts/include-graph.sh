#!/usr/bin/env bash
# The include-graph check on small trees: what passes, what fails and what it names.
# Usage: include-graph.sh <scripts/include-graph.py>
set -uo pipefail
check="$1"
source "$(dirname "$0")/check-cases.sh"

# tree <name> <file:include>...: a tree whose files each include one header ("-" for none).
tree() {
  local root="$work/$1"
  shift
  local entry file include
  for entry in "$@"; do
    file="${entry%%:*}"
    include="${entry#*:}"
    mkdir -p "$root/$(dirname "$file")"
    [ "$include" = "-" ] || printf '#include %s\n' "$include" >>"$root/$file"
    touch "$root/$file"
  done
  echo "$root"
}

# expect <case> <exit code> <text the output must hold, or "">  <tree...>
expect() {
  local name="$1" code="$2" text="$3"
  shift 3
  verdict "$name" "$code" "$text" "$(tree "$name" "$@")"
}

expect down-only 0 "main/search -> main/core (1), main/index (1)" \
  'platform/x11/A.cpp:"platform/dispatch/Q.h"' 'main/core/C.h:"platform/text/T.h"' \
  'main/search/S.cpp:"main/index/I.h"' 'main/search/S.h:"main/core/C.h"' 'main/index/I.h:-'
expect arrow-up 1 "arrow up: main/index -> main/search" \
  'main/index/I.cpp:"main/search/S.h"' 'main/search/S.h:-'
expect platform-up 1 "arrow up: platform/x11 -> main/core" \
  'platform/x11/K.cpp:"main/core/C.h"' 'main/core/C.h:-'
expect circle-in-a-layer 1 "circle: platform/a <-> platform/b" \
  'platform/a/A.cpp:"platform/b/B.h"' 'platform/b/B.cpp:"platform/a/A.h"'
expect window-into-the-root 1 "arrow up: main/panel -> main/app" \
  'main/panel/P.cpp:"main/app/A.h"' 'main/app/A.cpp:"main/panel/P.h"'
expect service-into-a-window 1 "arrow up: main/update -> main/settings" \
  'main/update/U.cpp:"main/settings/S.h"' 'main/settings/S.cpp:"main/update/U.h"'
expect circle-between-windows 1 "circle: main/panel <-> main/settings" \
  'main/panel/P.cpp:"main/settings/S.h"' 'main/settings/S.cpp:"main/panel/P.h"'
expect root-over-everything 0 "main/app -> main/panel (1), main/welcome (1)" \
  'main/app/A.cpp:"main/welcome/W.h"' 'main/app/A.h:"main/panel/P.h"' \
  'main/welcome/W.cpp:"main/settings/S.h"' 'main/settings/S.cpp:"main/update/U.h"' \
  'main/update/U.cpp:"main/install/I.h"' 'main/panel/P.cpp:"main/install/I.h"' 'main/install/I.h:-'
expect window-system-outside-platform 1 "window-system header outside platform/: main/input/D.cpp: <xcb/xcb.h>" \
  'main/input/D.cpp:<xcb/xcb.h>' 'platform/x11/X.cpp:<X11/Xlib.h>'
expect unknown-folder 1 "main/extra has no place in the layer order" \
  'main/extra/E.cpp:"main/core/C.h"' 'main/core/C.h:-'

finish
