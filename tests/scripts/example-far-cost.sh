#!/usr/bin/env bash
# The example fitted headless by the restarted simplex from three far starts (s and M of both
# species off by -40 %/+60 %, +40 %/-60 % and +50 %/-40 %) at program seeds 1, 2 and 3: every fit
# converges, and the nine together count at most LIMIT evaluations. One far fit's count follows
# its path, which a change in the roundings of a single step can send another way (the same
# program from a start moved by a millionth took 0.77 to 2.2 times as many); their sum does not.
#   example-far-cost.sh PROGRAM LIMIT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="$1" limit="$2"
total=0
for start in "406=80800 407=2.1 413=234700 414=4.2" "406=20000 407=4.9 413=60000 414=9.8" \
             "406=30000 407=5.25 413=90000 414=10.5"; do
  for seed in 1 2 3; do
    line="$(bash "$here/example-cost.sh" "$program" "$seed" 100000 simplex "$start")" || { echo "$line"; exit 1; }
    evals="$(echo "$line" | sed -n 's/.*sim #\([0-9]*\).*/\1/p')"
    echo "from $start, $line"
    total=$((total + evals))
  done
done
echo "nine far starts: $total evaluations (at most $limit)"
[ "$total" -le "$limit" ]
