# Sourced by the tests of the source checks: runs the check named by `check` on small trees
# and compares its exit code and output with what each case expects.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# verdict <case> <exit code> <text the output must hold, or ""> <tree>
verdict() {
  local name="$1" code="$2" text="$3" root="$4" output status
  output="$(python3 "$check" "$root" 2>&1)"
  status=$?
  if [ "$status" -ne "$code" ] || ! grep -qF -- "$text" <<<"$output"; then
    echo "FAIL $name: exit $status (wanted $code), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

# Exits 0 when every case passed.
finish() {
  [ "$failures" -eq 0 ] && echo "all cases pass"
  exit $((failures > 0))
}
