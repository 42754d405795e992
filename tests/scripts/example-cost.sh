#!/usr/bin/env bash
# The example fitted headless at program seed SEED, with the restarted simplex or (ml)
# Marquardt-Levenberg, from its own start or from the values FIELDS puts in the species
# dialog: the fit converges and its result line counts at most LIMIT evaluations ("sim #"), the
# end-point test included.
#   example-cost.sh PROGRAM SEED LIMIT [ml|simplex] [FIELDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="$(realpath "$1")" seed="$2" limit="$3"
method=""
[ "${4:-}" = ml ] && method="command 818"
fields="${5:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/example"
cp -r "$here/../../examples/two-species/." "$work/example/"
cat > "$work/cost.script" <<EOS
dialog 302 press 1
autoack on
seed $seed
dialog 306 $fields
$method
command 215
picture $work/result.svg
quit
EOS
cd "$work/example"
TALVORN_HOME="$work/home" "$program" --script "$work/cost.script" "$work/example/twospecies.talvorn" \
  > "$work/transcript.txt" || { cat "$work/transcript.txt"; exit 1; }
if grep -q "^messagebox" "$work/transcript.txt"; then
  echo "the fit showed a box:"; grep "^messagebox" "$work/transcript.txt"; exit 1
fi
line="$(grep -o 'sim #[0-9]*[^<]*' "$work/result.svg" | head -1)"
evals="$(echo "$line" | sed 's/sim #\([0-9]*\).*/\1/')"
echo "seed $seed: $line"
if [ -z "$evals" ] || [ "$evals" -gt "$limit" ]; then
  echo "the fit took ${evals:-?} evaluations, more than $limit"; exit 1
fi
if echo "$line" | grep -q "not converged"; then echo "not converged"; exit 1; fi
