#!/usr/bin/env bash
# Reads of uninitialised memory, which the address sanitizer cannot see (a window index of 0 once
# made every run of a file read element 0 of the 1-based arrays, and its chi-square changed from
# run to run): whole-program runs under valgrind's memcheck, one small file of each reader and
# data type loaded through its menu item and run once (a Global Run), each in a fresh program;
# velocity scans run by the species analysis, the 2-D distribution and the fluorescence model.
# Any report fails the check, as does a run that does not end as its script says.
#   scripts/check-memcheck.sh [BUILD_DIR]    (default build/; talvorn is built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$(cd "${1:-build}" 2>/dev/null && pwd || echo "$root/${1:-build}")"
command -v valgrind >/dev/null || { echo "check-memcheck: valgrind is not installed"; exit 1; }
if [ ! -x "$build/talvorn" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target talvorn
fi
work="$(mktemp -d)"
[ -n "${KEEP_MEMCHECK:-}" ] && echo "check-memcheck: runs kept in $work" || trap 'rm -rf "$work"' EXIT
failed=0

# run NAME SCRIPT-TEXT [ARG...]: the program on the script in $work/NAME, under memcheck.
run() {
  local name=$1 script=$2
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir/home"
  printf '%s' "$script" > "$dir/run.script"
  local start=$SECONDS status=0
  (cd "$dir" && TALVORN_HOME="$dir/home" valgrind -q --error-exitcode=1 --track-origins=no \
     "$build/talvorn" --script "$dir/run.script" "$@" > "$dir/transcript.txt" 2> "$dir/valgrind.txt") ||
    status=$?
  if [ "$status" -ne 0 ] || [ -s "$dir/valgrind.txt" ]; then
    echo "check-memcheck: $name FAILED (exit status $status)"
    cat "$dir/valgrind.txt"
    tail -n 20 "$dir/transcript.txt"
    failed=1
  else
    local said
    said="$(grep -o 'glob red chisq[^<]*' "$dir/window.svg" 2>/dev/null | head -n 1 || true)"
    echo "check-memcheck: $name clean ($((SECONDS - start)) s) ${said:-(no chi-square: the model does not evaluate it)}"
  fi
}

# kind NAME FILE TEXT MENU [ANSWERS] [MODEL]: FILE written from TEXT, loaded by MENU with its
# dialog answered (ANSWERS: the kind's own questions), then run with the model of the menu item
# MODEL (the start-up model when none).
kind() {
  local name=$1 file=$2 text=$3 menu=$4 answers=${5:-} model=${6:-}
  mkdir -p "$work/$name"
  printf '%b' "$text" > "$work/$name/$file"
  answers="$(printf '%b' "$answers")"
  run "$name" "dialog 302 press 1
autoack on
${model:+menu \"$model\"
}open \"$work/$name/$file\"
dialog \"Experimental Parameters\" press 1
${answers:+$answers
}save \"$work/$name/$file.xp\"
menu \"$menu\"
menu \"Global Run\"
picture \"$work/$name/window.svg\"
"
}

# example NAME [SED-EXPRESSION]: a Global Run of the example analysis (its configuration,
# experiment file, parameter file and twelve interference scans, with the Lamm solver's run),
# its experiment file edited by the sed expression.
example() {
  cp -r examples/two-species "$work/$1"
  [ -z "${2:-}" ] || sed -i "$2" "$work/$1/xp1.xp"
  run "$1" "dialog 302 press 1
autoack on
dialog 306
menu \"Global Run\"
picture \"$work/$1/window.svg\"
" "$work/$1/twospecies.talvorn"
}

# Sedimentation velocity, interference: the example as it is, and with its fit window beyond the
# scans' last point (6.894 cm): the window's indices stay points of the arrays (a left limit
# past every point once gave the index 0, and every run read unwritten memory).
example example
example beyond 's/^6.005000 (FitLeftLim)/6.900000 (FitLeftLim)/; s/^6.889000 (FitRightLim)/6.940000 (FitRightLim)/'

# The two-dimensional s x f/f0 distribution of the example, read with its configuration (the 2-D
# parameter lines) and run on a grid file of eight nodes (the grid-file reader), with
# Tikhonov-Phillips regularisation.
mkdir -p "$work/twod"
cp -r examples/two-species/. "$work/twod/"
sed -e 's/^1 (species analysis) $/527 (2d size-shape distribution s, f\/f0) /' \
  -e 's/^twospecies.talvorn_PAR$/twod.talvorn_PAR/' examples/two-species/twospecies.talvorn > "$work/twod/twod.talvorn"
tail -c +2 fuzz/corpus/globalpar/527.global | sed -e "s|/tmp/talvorn-corpus-cfg-[0-9]*/|$work/twod/|" \
  -e 's/^0 (bUseGridFromFile)/1 (bUseGridFromFile)/' -e 's/^1 (bExportNormalEquations)/0 (bExportNormalEquations)/' \
  > "$work/twod/twod.talvorn_PAR"
{
  echo "4 2 1 5 0 0"
  for s in 2 3 4 5; do printf '0 %s 0 3e-9 1.2 0\n0 %s 0 3e-9 1.5 0\n' "$s" "$s"; done
} > "$work/twod/grid.2ddat"
run twod "dialog 302 press 1
autoack on
dialog 318
menu \"Global Run\"
picture \"$work/twod/window.svg\"
" "$work/twod/twod.talvorn"
if [ "$(grep -c . "$work/twod/results.2ddat" 2>/dev/null)" != 9 ]; then
  echo "check-memcheck: twod FAILED: the run did not write the eight nodes of its grid file"
  failed=1
fi

# scans NAME MENU LOAD [LINES]: two scans of the scan reader's seed, 40 minutes apart, loaded by
# the menu item MENU with its dialogs answered by LOAD, then LINES (a model chosen) and a Global Run.
scans() {
  local name=$1 menu=$2 load=$3 lines=${4:-}
  mkdir -p "$work/$name"
  cp fuzz/corpus/scan/R.txt "$work/$name/s1.RA1"
  sed 's/^R 2 20.0 50000 3000 8.2200e+10 /R 2 20.0 50000 5400 1.4800e+11 /' fuzz/corpus/scan/R.txt \
    > "$work/$name/s2.RA1"
  run "$name" "dialog 302 press 1
autoack on
open \"$work/$name/s1.RA1\" \"$work/$name/s2.RA1\"
$load
input 0.73 match \"global vbar\"
save \"$work/$name/v.xp\"
menu \"$menu\"
${lines:+$lines
}menu \"Global Run\"
picture \"$work/$name/window.svg\"
"
}
velocity="Data/Load New Sedimentation Velocity Data"
# Sedimentation velocity, absorbance.
scans absorbance "$velocity" $'input 1 match "LOAD FILES"\ndialog 399 press 1'
# Sedimentation velocity, fluorescence: the same scans fitted by the monochromatic fluorescence
# model (its dialog: fluorophore 1 only, bleaching at 3.6/h to 0.5; one species of 4 S and
# 60 kg/mol carrying it; no segments, cone or convolution).
flo="dialog 1021 809=0 810=0 836=0 820=1 777=1 779=3.6 621=0.5 823=0 826=0 622=0 642=0"
for k in 0 1 2 3; do flo+=" $((626 + k))=0 $((740 + 3 * k))=0 $((741 + 3 * k))=0 $((742 + 3 * k))=0"; done
flo+=" 626=1 636=4 616=60000 656=0 646=0 740=1 press 1"
scans fluorescence "$velocity" $'input 1 match "LOAD FILES"\ndialog 399 press 1' "command 1022
$flo
command 212"
# Sedimentation equilibrium: the same scans as equilibrium data.
scans equilibrium "Data/Load New Sedimentation Equilibrium Data" "dialog 693 press 1"

hetero="A+B <-> AB Hetero-Association"
kind dls scatter.dlsdat "$(cat fuzz/corpus/dls/a.dlsdat)\n" "Data/Load New DLS Data"
kind itc titration.dat "$(tail -c +2 fuzz/corpus/isoitc/itctable)" "Data/Load New ITC Data" \
  "input 200 match \"syringe concentration\"\n" "$hetero"
kind isotherm sw.isotherm "0.1 4.1\n0.3 4.3\n1 4.8\n3 5.5\n10 6.2\nCONFIDENCE\n4.0 4.2\n4.2 4.4\n4.7 4.9\n5.4 5.6\n6.1 6.3\n" \
  "Data/Load New AUC Isotherm Data" "input 0.73 match \"global vbar\"\n" "$hetero"
kind spectroscopy titration.siso "1 0.1 1.09\n1 0.2 1.17\n1 0.4 1.29\n1 0.8 1.44\n1 1.6 1.62\n1 3.2 1.76\n" \
  "Data/Load New Spectroscopy Data" "" "$hetero"
kind surface surface.surfisotherm "2 0.01 9\n2 0.04 29\n2 0.16 62\n2 0.64 86\n" \
  "Data/Load New Surface Binding Equilibrium Data (Flow)" "" "$hetero"
kind competition competition.sprsolc \
  "CALIBRATION\n0.01 2\n0.1 15\n1 60\n10 95\nCOMPETITION_DATA\n1 0.1 55\n1 0.3 48\n1 1 30\n1 3 12\n1 10 4\n" \
  "Data/Load New Competitive Surface Binding//Solution Equilibrium Data (Flow)" "" "$hetero"
kind anisotropy polar.faniso "0.1 0.01 0.105\n0.1 0.02 0.109\n0.1 0.04 0.117\n0.1 0.08 0.129\n0.1 0.16 0.144\n" \
  "Data/Load New Steady-State Anisotropy Data" "" "$hetero"

if [ "$failed" -ne 0 ]; then
  echo "check-memcheck: reads of uninitialised memory or failed runs (above)"
  exit 1
fi
echo "check-memcheck: every run clean"
