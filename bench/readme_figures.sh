#!/usr/bin/env bash
# Measures the README's figures of the Lamm settings' least values (Running: the example's
# species run at max dc/c 0.1, 0.01 and 0.005 and on fixed grids of 10000 and 50000 points) and
# checks the proportions between settings the README gives, which carry from one computer to
# another; the processor seconds themselves are printed beside them but not checked, since they
# hold only for the computer they were measured on.
#   bench/readme_figures.sh [-p PROGRAM] [-c CORE] [-n ROUNDS] [-t FACTOR]
# Every run is a Global Run of the example (examples/two-species) in a headless program of its
# own, one process at a time on one core (taskset -c CORE, default 0); the cases take turns
# (side by side) for ROUNDS rounds (default 3) and each keeps its least processor time (user +
# system). Each proportion is the ratio of two such times (the program's start in both, a
# tenth of a second against runs of one to tens of seconds). The exit status is 1 where one lies
# more than FACTOR (default 1.5) beyond the README's range (the least and greatest of the
# measurements it gives), or the README no longer holds the figure: a change of the program
# that makes one setting cost more against another, not a slower or busier computer.
# Not part of CI: it takes some minutes.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="$here/build/talvorn" core=0 rounds=3 factor=1.5
while getopts "p:c:n:t:" o; do
  case $o in
    p) program=$OPTARG ;; c) core=$OPTARG ;; n) rounds=$OPTARG ;; t) factor=$OPTARG ;; *) exit 2 ;;
  esac
done
[ -x "$program" ] || { echo "no $program: cmake --build build --target talvorn" >&2; exit 1; }
example="$here/examples/two-species"
readme="$here/README.md"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name | Lamm fields
cases=(
  "maxdcc=0.1|872=0.1"
  "maxdcc=0.01|872=0.01"
  "maxdcc=0.005|872=0.005"
  "grid=10000|136=0 137=10000"
  "grid=50000|136=0 137=50000"
)
# the setting | the one it is compared with | the README's sentence holding the ratio, as (N) to (N)
ratios=(
  "maxdcc=0.01|maxdcc=0.1|from 0.1 to 0.01 ([0-9.]+) to ([0-9.]+) times"
  "maxdcc=0.005|maxdcc=0.01|from 0.01 to 0.005 ([0-9.]+) to ([0-9.]+) times"
  "grid=50000|grid=10000|five times the size, ([0-9.]+) to ([0-9.]+) times the time"
)

# The script of one case: the species analysis with the case's Lamm settings, one Global Run.
script() {
  local fields=$2 s
  s=$'dialog 302 press 1\nautoack on\ndialog 306\n'
  s+="dialog 880 $fields press 1"$'\n'
  s+=$'messagebox No match "startup default"\ncommand 711\ncommand 213\n'
  # the picture waits for the run's end: a quit right after the command would cut it short
  printf '%spicture %s\nquit\n' "$s" "$work/run/out.svg"
}

# One run: its processor seconds (user + system), or nothing where it failed.
run() {
  local name=$1 fields=$2 d="$work/run"
  rm -rf "$d" && mkdir -p "$d/home" && cp -r "$example" "$d/ex"
  script "$name" "$fields" > "$d/s.script"
  ( cd "$d/ex" && exec /usr/bin/time -f "%U %S" -o "$d/time" env TALVORN_HOME="$d/home" \
      taskset -c "$core" "$program" --script "$d/s.script" "$d/ex/twospecies.talvorn" > "$d/out" 2> "$d/err" ) ||
    { echo "$name failed:" >&2; cat "$d/err" >&2; return; }
  awk '{ printf "%.3f", $1 + $2 }' "$d/time"
}

declare -A best
for ((r = 1; r <= rounds; ++r)); do
  for entry in "${cases[@]}"; do
    IFS='|' read -r name fields <<< "$entry"
    t=$(run "$name" "$fields")
    [ -n "$t" ] || exit 1
    if [ -z "${best[$name]:-}" ] || awk -v a="$t" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
      best[$name]=$t
    fi
  done
done

status=0
printf 'one process at a time on core %s, least of %s rounds, processor seconds (this computer only)\n' "$core" "$rounds"
for entry in "${cases[@]}"; do
  IFS='|' read -r name _ <<< "$entry"
  printf '%-14s %9s\n' "$name" "${best[$name]}"
done
printf '\nproportions between settings (checked against the README)\n'
printf '%-28s %9s %12s\n' "setting / setting" ratio README
for entry in "${ratios[@]}"; do
  IFS='|' read -r name base pattern <<< "$entry"
  ratio=$(awk -v x="${best[$name]}" -v b="${best[$base]}" 'BEGIN { v = x / b; printf(v < 10 ? "%.2f" : "%.1f", v) }')
  said=$(tr '\n' ' ' < "$readme" | sed 's/  */ /g' | P="$pattern" perl -ne 'print "$1 to $2" if /$ENV{P}/')
  verdict=ok
  if [ -z "$said" ]; then verdict="not in the README"; status=1
  elif ! awk -v a="$ratio" -v r="$said" -v f="$factor" 'BEGIN { split(r, b, " to "); exit !(a <= b[2] * f && b[1] <= a * f) }'; then
    verdict="off by more than $factor times"; status=1
  fi
  printf '%-28s %8sx %12s  %s\n' "$name / $base" "$ratio" "${said:--}" "$verdict"
done
exit $status
