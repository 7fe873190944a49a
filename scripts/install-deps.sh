#!/usr/bin/env bash
# Installs the Debian packages of scripts/deps.txt that are missing.
#   install-deps.sh        what building and running need (the "[run]" section)
#   install-deps.sh --all  that and what the tests, benchmarks and fuzz targets need
#   install-deps.sh --list [--all]  prints the packages instead of installing them
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
all=0 list=0
for arg in "$@"; do
  case "$arg" in
    --all) all=1 ;;
    --list) list=1 ;;
    *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
# Section headers are lines of their own such as "[run]"; comments and blank lines are skipped.
mapfile -t wanted < <(awk -v all="$all" '
  { sub(/#.*/, ""); gsub(/^[ \t]+|[ \t]+$/, "") }
  /^\[.*\]$/ { section = $0; next }
  $0 != "" && (all == 1 || section == "[run]") { print }
' "$here/deps.txt")
if [ "$list" = 1 ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi
missing=()
for pkg in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
