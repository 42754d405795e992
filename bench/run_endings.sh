#!/usr/bin/env bash
# Runs bench_endings in N shards (separate processes: the fitting engine keeps global state)
# and prints the merged tables of how the fits ended.
#   bench/run_endings.sh [N] [BUILD_DIR] [-- extra bench_endings arguments]
# N defaults to 4, BUILD_DIR to build; the program is built on demand
# (bash scripts/build.sh bench_endings). The records of every shard are kept in
# BUILD_DIR/endings/ (shard-I.tsv, with each shard's log beside it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
n="${1:-4}"
build="${2:-$here/build}"
shift $(( $# > 2 ? 2 : $# ))
[ "${1:-}" = "--" ] && shift
program="$build/bench_endings"
[ -x "$program" ] || { echo "no $program: bash scripts/build.sh bench_endings" >&2; exit 1; }
"$program" --check || { echo "the bench's own titration optimum is off" >&2; exit 1; }
out="$build/endings"
mkdir -p "$out"
rm -f "$out"/shard-*.tsv "$out"/shard-*.log
start=$(date +%s)
pids=()
for ((i = 0; i < n; i++)); do
  "$program" --shard "$i/$n" --out "$out/shard-$i.tsv" --example "$here/examples/two-species" "$@" \
    > "$out/shard-$i.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
echo "$n shards in $(( $(date +%s) - start )) s"
"$program" --merge "$out"/shard-*.tsv
exit $status
