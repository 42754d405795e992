#!/usr/bin/env bash
# Runs every numerical setting of the Lamm Equation Options at the least and greatest value its
# field takes (and the dialog as it stands, the default) with every solver that reads it, on the
# example analysis (examples/two-species), one headless program per pair, and prints a table:
# the processor seconds of the run, its reduced chi-square beside the same solver's default run,
# and a class read from the program's own boxes and result text:
#   sound     no new box, chi-square within TOL of the default's (or a box, and a sound result)
#   silent    another result without a word: chi-square beyond TOL (or none) and no new box
#   blames    a new box, none naming the setting, and the result beyond TOL or missing
#   names     a failure whose box names the setting
#   refused   refused before the run, naming the setting
#   past60    stopped after 60 processor-seconds (ulimit -t)
#   crashed   the program ended on a signal other than the limit's
#   broken    the script did not reach the run (a question it did not expect): the pair is untested
#   bench/lamm_sweep.sh [-j N] [-p PROGRAM] [-o DIR] [-t TOL] [-c CPU_SECONDS] [-f REGEX] [-r]
# N defaults to 3, PROGRAM to build/talvorn, DIR to build/lamm-sweep (a folder per pair, with its
# script, transcript and picture), TOL to 0.01 (relative), CPU_SECONDS to 60; -f runs only the
# pairs whose "solver setting=value" matches REGEX (and the defaults, the reference); -r prints
# the table of the runs in DIR again without running them. Not part of CI: the long runs load
# the machine.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs=3 program="$here/build/talvorn" out="$here/build/lamm-sweep" tol=0.01 cap=60 filter="" report=""
while getopts "j:p:o:t:c:f:r" o; do
  case $o in
    j) jobs=$OPTARG ;; p) program=$OPTARG ;; o) out=$OPTARG ;; t) tol=$OPTARG ;;
    c) cap=$OPTARG ;; f) filter=$OPTARG ;; r) report=1 ;; *) exit 2 ;;
  esac
done
[ -n "$report" ] || [ -x "$program" ] || { echo "no $program: cmake --build build --target talvorn" >&2; exit 1; }
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
example="$here/examples/two-species"

# The solvers: name, the lines that switch the example to it (after a species run, which makes
# the loadings known), the answers its run asks, and Lamm fields it needs ("id=value" each).
declare -A switch fields answers
solvers=(species claverie movinghat monomerdimer ab-1 ab-4 ab+2 nonideal cs sff0)
switch[species]="" fields[species]=""
switch[claverie]="" fields[claverie]="142=0 143=1 144=0"
switch[movinghat]="" fields[movinghat]="142=0 143=0 144=1"
switch[monomerdimer]=$'command 197\n' fields[monomerdimer]=""
for k in -1 -4 +2; do
  switch[ab$k]=$'command 267\ndialog "A + B" 863='"${k#+}"$' press 1\ncommand 212\n' fields[ab$k]=""
done
switch[nonideal]=$'command 521\ndialog 315 press 1\ncommand 212\n' fields[nonideal]=""
answers[nonideal]=$'input 1 match "Loading Concentration"\n'
solve=$'messagebox Yes match "pre-calculate"\nmessagebox No match "external optimization"\n'
switch[cs]=$'command 520\ndialog 320 press 1\ncommand 212\n' fields[cs]="" answers[cs]=$solve
switch[sff0]=$'command 527\ndialog 318 press 1\ncommand 212\n' fields[sff0]="" answers[sff0]=$solve
reacting="monomerdimer ab-1 ab-4 ab+2"

# The settings: a name, the fields typed, the solvers that read it ("all" or "reacting"), and the
# words a box must hold to name it (an extended regular expression, any case).
settings=(
  "default||all|"
  "grid=10|137=10|all|grid"
  "grid=50000|137=50000|all|grid"
  "grid-fixed=10|136=0 137=10|all|grid"
  "grid-fixed=50000|136=0 137=50000|all|grid"
  "grid-lower=10|139=10|all|grid|lower limit"
  "grid-lower=50000|139=50000 140=50000|all|grid|lower limit"
  "grid-upper=75|140=75|all|grid|upper limit"
  "grid-upper=50000|140=50000|all|grid|upper limit"
  "pps=3|138=3|all|points per sigma"
  "pps=50000|138=50000|all|points per sigma"
  "maxdcc=0.005|872=0.005|all|dc/c"
  "maxdcc=2|872=2|all|dc/c"
  "fixdt=0.005|873=1 872=0.005|all|dc/c|fix(ed)? ?dt|fixed step"
  "fixdt=1|873=1|all|dc/c|fix(ed)? ?dt|fixed step"
  "fixdt=2|873=1 872=2|all|dc/c|fix(ed)? ?dt|fixed step"
  "sgrid=0|145=0 146=0|all|s_grid|s of the grid"
  "sgrid=1e5|145=0 146=1e5|all|s_grid|s of the grid"
  "backdiff=0|135=0|all|back-?diffusion"
  "backdiff=0.01|135=0.01|all|back-?diffusion"
  "backdiff-off|879=0|all|back-?diffusion"
  "sswitch=0|870=0|all|normalized s"
  "sswitch=3e38|870=3e38|all|normalized s"
  "sswitchopt=0|149=0|all|normalized s"
  "sswitchopt=3e38|149=3e38|all|normalized s"
  "claverieopt-off|150=0|all|optimi"
  "truncate=-30|152=-30|all|truncat|cut-off"
  "truncate=-3|152=-3|all|truncat|cut-off"
  "truncate-off|151=0|all|truncat|cut-off"
  "timeres=0|153=1 156=0|all|scan velocity"
  "timeres=3e38|153=1 156=3e38|all|scan velocity"
  "radialres=0|154=1 155=0|all|convolution"
  "radialres=20|154=1 155=20|all|convolution"
  "omegat|957=0 141=1|all|omega"
  "sedstep=1e-45|874=1e-45|reacting|sedimentation per step"
  "sedstep=100|874=100|reacting|sedimentation per step"
  "reactstep=1e-45|875=1e-45|reacting|reaction per step"
  "reactstep=100|875=100|reacting|reaction per step"
  "corrlevel=3|877=3|reacting|correction level"
  "limitrange|876=1|reacting|range"
  "srfixdt|341=1|reacting|fix(ed)? ?dt"
  "srfixdt=0.005|341=1 872=0.005|reacting|fix(ed)? ?dt|max dc/c"
  "srfixdt=2|341=1 872=2|reacting|fix(ed)? ?dt|max dc/c"
  "earlier-solver|342=0|reacting|solver"
)

# One pair in DIR/SOLVER/SETTING: its script, transcript, stderr, processor time and picture.
run_pair() {
  local solver=$1 setting=$2 typed=$3 dir=$4
  rm -rf "$dir" && mkdir -p "$dir"
  local lamm="${fields[$solver]} $typed" s
  s=$'dialog 302 press 1\nautoack on\ndialog 306\n'
  [ -n "${switch[$solver]}" ] && s+=$'command 213\n'"${switch[$solver]}"
  # The default passes through the dialog too (it sets the grid from the default grid size).
  s+="dialog 880 $lamm press 1"$'\n'
  [ -n "${lamm// /}" ] && s+=$'messagebox No match "startup default"\n'
  s+=$'command 711\n'"${answers[$solver]:-}"$'command 213\npicture '"$dir/out.svg"$'\nquit\n'
  printf '%s' "$s" > "$dir/s.script"
  # A box that only informs (the "GRID SIZE" of a distribution's kernels, a solver's error box)
  # and comes while the script waits for another box is answered OK and the pair run again, so
  # that the row shows where the run goes past it; a dialog's refusal ("Input Error") stays the
  # pair's end.
  local tries=0 line caption expected
  while :; do
    rm -rf "$dir/ex" "$dir/home" && mkdir -p "$dir/home" && cp -r "$example" "$dir/ex"
    (
      # SIGXCPU at the cap (SIGKILL, the hard limit, a little later)
      ulimit -S -t "$cap" && ulimit -H -t $((cap + 10))
      cd "$dir/ex" && exec /usr/bin/time -f "%U %S %x" -o "$dir/time" env TALVORN_HOME="$dir/home" \
        "$program" --script "$dir/s.script" "$dir/ex/twospecies.talvorn" > "$dir/transcript" 2> "$dir/stderr"
    )
    # the answer the box met instead: the new one goes before it
    line=$(tr '\n' ' ' < "$dir/stderr")
    caption=$(grep -oE 'unexpected message box "[^"]*"' <<< "$line" | head -1 | cut -d'"' -f2)
    expected=$(grep -oE 'expected (a message box|one) matching "[^"]*"\)' <<< "$line" | head -1 | cut -d'"' -f2)
    [ -n "$caption" ] && [ -n "$expected" ] && [ "$caption" != "Input Error" ] && [ $((tries += 1)) -le 3 ] || break
    line=$(grep -n -m1 -F "match \"$expected\"" "$dir/s.script" | cut -d: -f1)
    [ -n "$line" ] || break
    sed -i "${line}i messagebox OK match \"$caption\"" "$dir/s.script"
  done
  rm -rf "$dir/ex" "$dir/home"
}
if [ -n "${SWEEP_PAIR:-}" ]; then
  IFS='|' read -r solver name typed <<< "$SWEEP_PAIR"
  run_pair "$solver" "$name" "$typed" "$out/$solver/$name"
  exit 0
fi

list="$out/pairs"
mkdir -p "$out"
: > "$list"
for entry in "${settings[@]}"; do
  IFS='|' read -r name typed readers _ <<< "$entry"
  for solver in "${solvers[@]}"; do
    [ "$readers" = reacting ] && [[ " $reacting " != *" $solver "* ]] && continue
    [ -n "$filter" ] && [ "$name" != default ] && ! [[ "$solver $name" =~ $filter ]] && continue
    printf '%s\t%s\t%s\n' "$solver" "$name" "$typed" >> "$list"
  done
done
if [ -z "$report" ]; then
# Each worker is this script again with the pair in SWEEP_PAIR (the arrays do not pass to xargs).
start=$(date +%s)
export SWEEP_SELF="$0" SWEEP_ARGS="-p $program -o $out -c $cap"
tr '\t' '\037' < "$list" | xargs -d '\n' -P "$jobs" -I{} bash -c \
  'IFS=$'"'"'\037'"'"' read -r a b c <<< "$1"; SWEEP_PAIR="$a|$b|$c" bash "$SWEEP_SELF" $SWEEP_ARGS' _ {}
echo "$(wc -l < "$list") pairs in $(( $(date +%s) - start )) s with -j $jobs" >&2
fi

# The report: every pair classified.
words() {  # the boxes and error lines of a pair, one a line
  local d=$1
  { grep -E $'^messagebox\t' "$d/transcript" 2>/dev/null | cut -f2,3
    # the script's own complaint where the transcript lacks the question, without its folder
    grep -qE $'\t<unexpected>$' "$d/transcript" 2>/dev/null ||
      grep -E 'unexpected (message box|input)' "$d/stderr" 2>/dev/null | sed -E 's/^.*s\.script:[0-9]+: //'
    [ -f "$d/out.svg" ] && grep -o '<text[^>]*>[^<]*</text>' "$d/out.svg" | sed 's/<[^>]*>//g' | grep -E 'ERROR|ZERO MODEL|not converged'
  } | tr '\t' ' ' | grep -v "save new parameters as startup default" | sort -u
}
chisq() {
  [ -f "$1/out.svg" ] && grep -o 'glob red chisq = [^ <]*' "$1/out.svg" | head -1 | awk '{print $5}'
}
declare -A count
total=0
rows=""
for entry in "${settings[@]}"; do
  IFS='|' read -r name typed readers names <<< "$entry"
  for solver in "${solvers[@]}"; do
    d="$out/$solver/$name"
    [ -f "$d/time" ] || continue
    read -r user sys status < <(tail -1 "$d/time")
    grep -q "terminated by signal" "$d/time" && status="s$(grep -o 'signal [0-9]*' "$d/time" | cut -d' ' -f2)"
    secs=$(awk -v u="${user:-0}" -v s="${sys:-0}" 'BEGIN { printf "%.2f", u + s }')
    ref=$(chisq "$out/$solver/default")
    x=$(chisq "$d")
    new=$(comm -13 <(words "$out/$solver/default") <(words "$d"))
    named=""
    [ -n "$new" ] && [ -n "$names" ] && named=$(grep -iE "$names" <<< "$new")
    within=$(awk -v a="$x" -v b="$ref" -v t="$tol" 'BEGIN { if (a == "" || b == "") { print 0; exit }
      d = (a - b) / b; if (d < 0) d = -d; print (d <= t) ? 1 : 0 }')
    if [ "$status" = s24 ] || [ "$status" = s9 ] || awk -v c="$secs" -v m="$cap" 'BEGIN { exit !(c >= m) }'; then class=past60
    elif [[ "$status" = s* ]]; then class=crashed
    elif grep -q "unexpected" "$d/stderr" && [ -z "$named" ] && ! grep -q "unexpected message box" "$d/stderr"; then class=broken
    elif [ -n "$named" ] && grep -qiE "refus|must be|Invalid Entry|Nothing was run" <<< "$named" && [ -z "$x" ]; then class=refused
    elif [ -n "$named" ]; then class=names
    elif [ "$within" = 1 ]; then class=sound
    elif [ -z "$new" ]; then class=silent
    else class=blames
    fi
    count[$class]=$(( ${count[$class]:-0} + 1 )); total=$(( total + 1 ))
    word=$(head -1 <<< "${named:-$new}" | cut -c1-110)
    printf -v row '%-13s %-18s %8s %12s %12s  %-8s %s' "$solver" "$name" "$secs" "${x:--}" "${ref:--}" "$class" "$word"
    rows+="$row"$'\n'
  done
done
printf '%-13s %-18s %8s %12s %12s  %-8s %s\n' solver setting cpu-s "red chisq" default class "first new word"
printf '%s' "$rows"
echo
printf 'pairs %d:' "$total"
for c in sound silent blames names refused past60 crashed broken; do printf ' %s %d' "$c" "${count[$c]:-0}"; done
echo " (tolerance $tol of the default's reduced chi-square, cap $cap processor-seconds)"
