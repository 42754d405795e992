#!/usr/bin/env bash
# Fits the example (examples/two-species) as the README's Set-up describes (Global Fit, then the
# covariance matrix and 50 Monte-Carlo iterations at seed 4711, starting points not
# randomised), and checks that the README gives the figures the program writes, at the
# README's rounding: the fitted values, the reduced chi-square, and each parameter's error from
# the covariance matrix and Monte Carlo's standard deviation. Prints the sentence it looks for;
# the exit status is 1 where the README does not hold it.
#   bench/readme_example.sh [PROGRAM]
# Not part of CI (about half a minute).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/talvorn}"
[ -x "$program" ] || { echo "no $program: cmake --build build --target talvorn" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" && cp -r "$here/examples/two-species" "$work/ex"
cat > "$work/s.script" <<EOF
dialog 302 press 1
autoack on
dialog 306
seed 4711
command 215
save "$work/fitted.par"
command 717
command 541
input 50 match "number of iterations"
input 0.683 match "confidence level"
save "$work/mc.dat"
messagebox No match "add to pre-existing"
messagebox No match randomize
messagebox No match "show residuals"
command 547
quit
EOF
( cd "$work/ex" && TALVORN_HOME="$work/home" "$program" --script "$work/s.script" "$work/ex/twospecies.talvorn" \
    > "$work/out" 2> "$work/err" ) || { cat "$work/err"; exit 1; }
report=$(ls "$work"/ex/*CovarianceMatrix_Results.txt 2>/dev/null | head -1)
[ -n "$report" ] || { echo "no covariance report"; exit 1; }
mc=$(grep -E $'^messagebox\tMonte-Carlo Error Analysis\tMonte-Carlo Error Analysis, 50' "$work/out" | cut -f3)
[ -n "$mc" ] || { echo "no Monte-Carlo summary"; cat "$work/err"; exit 1; }

# a fitted value (saved parameters), its error in the covariance report, Monte Carlo's standard
# deviation
value() { grep -F "($1)" "$work/fitted.par" | cut -d' ' -f1; }
error() { grep -E "^$1 +:" "$report" | sed -E 's/.*\(([^)]*)\).*/\1/'; }
std() { sed 's/\\n/\n/g' <<< "$mc" | grep -E "^$1:" | sed -E 's/.*std = ([^)]*)\).*/\1/'; }
redchisq=$(grep -oE 'reduced chi-square [0-9.]+' "$report" | head -1 | awk '{ print $3 }')
# numbers as the README writes them: n significant digits, thousands grouped by a space
fmt() {
  awk -v x="$1" -v n="$2" 'BEGIN {
    s = sprintf("%." n "g", x) + 0; if (s >= 10000) { t = sprintf("%d", s); out = ""
      while (length(t) > 3) { out = " " substr(t, length(t) - 2) out; t = substr(t, 1, length(t) - 3) }
      print t out } else print s }'
}
expect=(
  "s1 $(fmt "$(value "pfSed #1")" 4) S, M1 $(fmt "$(value "Mass #1")" 5) g/mol, s2 $(fmt "$(value "pfSed #2")" 4) S, M2 $(fmt "$(value "Mass #2")" 5) g/mol, reduced chi-square $(fmt "$redchisq" 3)"
  "s1 $(fmt "$(error s1)" 2) and $(fmt "$(std s1)" 2) S, s2 $(fmt "$(error s2)" 2) and $(fmt "$(std s2)" 2) S, M1 $(fmt "$(error D/M1)" 3) and $(fmt "$(std D/M1)" 3) g/mol, M2 $(fmt "$(error D/M2)" 3) and $(fmt "$(std D/M2)" 3) g/mol"
)
readme=$(tr '\n' ' ' < "$here/README.md" | sed 's/  */ /g')
status=0
for e in "${expect[@]}"; do
  if grep -qF -- "$e" <<< "$readme"; then echo "README holds: $e"; else echo "README lacks: $e"; status=1; fi
done
exit $status
