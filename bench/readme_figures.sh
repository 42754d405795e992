#!/usr/bin/env bash
# Measures the README's figures of the Lamm settings' least values (Running: the example's
# species run at max dc/c 0.1, 0.01 and 0.005 and on fixed grids of 10000, 30000 and 50000
# points, s x f/f0 at max dc/c 0.005, each against the same solver's default run) and compares
# them with the numbers the README gives.
#   bench/readme_figures.sh [-p PROGRAM] [-c CORE] [-n ROUNDS] [-t FACTOR]
# Every run is a Global Run of the example (examples/two-species) in a headless program of its
# own, one process at a time on one core (taskset -c CORE, default 0); the cases take turns
# (side by side) for ROUNDS rounds (default 3) and each keeps its least processor time (user +
# system). The program's start (start-up, the example loaded, the Lamm settings set, no run) is
# measured the same way, and each ratio is given with the start and without it (the start's
# time taken off both runs). The README gives both; the ratios without the start rest on a
# default run of a tenth of a second and move by up to twice between measurements, so the
# check compares those with it against the README's range (the least and greatest of the
# measurements it gives): the exit status is 1 where one lies more than FACTOR (default 1.5)
# beyond that range, or the README no longer holds the figure. Not part of CI: it takes some minutes.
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

# name | solver | Lamm fields | the README's sentence holding the ratio, the number as (N)
solve=$'messagebox Yes match "pre-calculate"\nmessagebox No match "external optimization"\n'
cases=(
  "species||"
  "species-start||"
  "maxdcc=0.1|872=0.1|([0-9.]+) to ([0-9.]+) times that at 0.1"
  "maxdcc=0.01|872=0.01|([0-9.]+) to ([0-9.]+) times at 0.01 "
  "maxdcc=0.005|872=0.005|([0-9.]+) to ([0-9.]+) times at 0.005 "
  "grid=10000|136=0 137=10000|([0-9.]+) to ([0-9.]+) times at 10000 points"
  "grid=30000|136=0 137=30000|([0-9.]+) to ([0-9.]+) times at 30000"
  "grid=50000|136=0 137=50000|([0-9.]+) to ([0-9.]+) times at 50000"
  "sff0||"
  "sff0-start||"
  "sff0-maxdcc=0.005|872=0.005|s × f/f0, takes ([0-9.]+) to ([0-9.]+) times its default run"
)

# The script of one case: the species analysis, or s x f/f0 after it; no Global Run for the start.
script() {
  local name=$1 fields=$2 s
  s=$'dialog 302 press 1\nautoack on\ndialog 306\n'
  [[ $name == sff0* ]] && s+=$'command 213\ncommand 527\ndialog 318 press 1\ncommand 212\n'
  s+="dialog 880 $fields press 1"$'\n'
  [ -n "$fields" ] && s+=$'messagebox No match "startup default"\n'
  s+=$'command 711\n'
  if [[ $name != *-start ]]; then
    [[ $name == sff0* ]] && s+=$solve
    s+=$'command 213\n'
  fi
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
    IFS='|' read -r name fields _ <<< "$entry"
    t=$(run "$name" "$fields")
    [ -n "$t" ] || exit 1
    if [ -z "${best[$name]:-}" ] || awk -v a="$t" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
      best[$name]=$t
    fi
  done
done

status=0
printf 'one process at a time on core %s, least of %s rounds, processor seconds\n' "$core" "$rounds"
printf '%-20s %9s %9s %14s %14s %12s\n' case cpu-s default "with start" "without start" README
for entry in "${cases[@]}"; do
  IFS='|' read -r name fields pattern <<< "$entry"
  [ -n "$pattern" ] || { printf '%-20s %9s\n' "$name" "${best[$name]}"; continue; }
  solver=${name%%-*}; [ "$solver" = "$name" ] && solver=species
  [[ $name == sff0* ]] && solver=sff0
  read -r with without < <(awk -v x="${best[$name]}" -v d="${best[$solver]}" -v s="${best[$solver-start]}" \
    'function f(v) { return sprintf(v < 10 ? "%.1f" : "%.0f", v) }
     BEGIN { print f(x / d), f(d > s ? (x - s) / (d - s) : 0) }')
  said=$(tr '\n' ' ' < "$readme" | sed 's/  */ /g' | P="$pattern" perl -ne 'print "$1 to $2" if /$ENV{P}/')
  verdict=ok
  if [ -z "$said" ]; then verdict="not in the README"; status=1
  elif ! awk -v a="$with" -v r="$said" -v f="$factor" 'BEGIN { split(r, b, " to "); exit !(a <= b[2] * f && b[1] <= a * f) }'; then
    verdict="off by more than $factor times"; status=1
  fi
  printf '%-20s %9s %9s %13sx %13sx %12s  %s\n' "$name" "${best[$name]}" "${best[$solver]}" "$with" "$without" "${said:--}" "$verdict"
done
exit $status
