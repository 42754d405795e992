#!/usr/bin/env bash
# Fits the example analysis headless and prints the fitted values beside the true ones.
#   examples/two-species/fit.sh [PROGRAM] [--check] [SCRIPT]
# PROGRAM defaults to build/talvorn, SCRIPT to fit.script beside this file (another script may
# start the fit elsewhere, as the tests do); with --check the exit status is 1 when a fitted
# sedimentation coefficient lies more than 3 % from its true value (the molar masses, set by
# the boundary spreading, are printed but not checked: from 12 scans they are known to some
# 10-30 %). The fit runs on a copy, so the example stays as it is.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${1:-$here/../../build/talvorn}"
check="${2:-}"
script="${3:-$here/fit.script}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/example"
cp -r "$here"/. "$work/example/"
cd "$work/example"
TALVORN_HOME="$work/home" "$program" --script "$script" "$work/example/twospecies.talvorn" \
  > "$work/transcript.txt" || { cat "$work/transcript.txt"; exit 1; }
[ -f fitted.global_species ] || { echo "no fitted parameters were saved"; cat "$work/transcript.txt"; exit 1; }
# A box titled "Error" on the way (a missing file of the example, say), or the box of a fit
# that did not converge, fails the check.
if [ "$check" = "--check" ] && grep -qE "^messagebox	(Error|[^	]*: NOT CONVERGED)	" "$work/transcript.txt"; then
  echo "the example showed an error:"; grep -E "^messagebox	(Error|[^	]*: NOT CONVERGED)	" "$work/transcript.txt"; exit 1
fi
status=0
printf '%-10s %12s %12s\n' parameter true fitted
while read -r label number value; do
  fitted="$(grep -F "($label $number)" fitted.global_species | cut -d' ' -f1)"
  [ -n "$fitted" ] || { echo "no fitted value of $label $number"; exit 1; }
  printf '%-10s %12s %12s\n' "$label $number" "$value" "$fitted"
  if [ "$check" = "--check" ] && [ "$label" = pfSed ] &&
     ! awk -v a="$value" -v b="$fitted" 'BEGIN { d = (b - a) / a; exit !(d < 0.03 && d > -0.03) }'; then
    status=1
  fi
done < true-values.txt
exit $status
