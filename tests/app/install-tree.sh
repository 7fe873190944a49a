#!/usr/bin/env bash
# Installs the build into a fresh tree and checks what a desktop and a moved copy rely on: the
# program, its resources beside it, a valid launcher entry, the icon in every size; and that
# the installed program runs from there.   install-tree.sh <build folder>
set -euo pipefail
build="$1"
tree="$(mktemp -d)/Cratel"
trap 'rm -rf "$(dirname "$tree")"' EXIT
cmake --install "$build" --prefix "$tree" >/dev/null
fail() { echo "install tree: $*" >&2; exit 1; }
[ -x "$tree/bin/cratel" ] || fail "no bin/cratel"
for f in icons/cratel.svg whatsnew.en.txt whatsnew.he.txt symbols/magnifyingglass.svg; do
  [ -f "$tree/share/cratel/$f" ] || fail "no share/cratel/$f"
done
# The tree lists what the install put there, and nothing else is there.
manifest="$tree/share/cratel/install-manifest.txt"
[ -f "$manifest" ] || fail "no install manifest"
grep -qx "bin/cratel" "$manifest" || fail "the manifest does not list bin/cratel"
diff <(sort "$manifest") <(cd "$tree" && find . \( -type f -o -type l \) ! -path ./share/cratel/install-manifest.txt \
  | sed 's|^\./||' | sort) >&2 || fail "the manifest and the tree differ"
desktop-file-validate "$tree/share/applications/com.cratel.app.desktop" || fail "invalid launcher entry"
[ -f "$tree/share/icons/hicolor/scalable/apps/com.cratel.app.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$tree/share/icons/hicolor/${size}x${size}/apps/com.cratel.app.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  # The PNG header's width field.
  width=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  [ "$width" = "$size" ] || fail "${size}px icon is $width wide"
done
# Moved elsewhere, the tree still works.
mv "$tree" "$tree-moved"
tree="$tree-moved"
XDG_CONFIG_HOME="$(dirname "$tree")/config" XDG_DATA_HOME="$(dirname "$tree")/data" \
  "$tree/bin/cratel" --probe | grep -q "audio formats" || fail "the installed program does not run"
env -u DISPLAY "$tree/bin/cratel" 2>"$(dirname "$tree")/err" && fail "started without DISPLAY"
[ "$(wc -l <"$(dirname "$tree")/err")" = 1 ] || fail "without DISPLAY it should say so in one line"
echo "install tree ok"
