#!/usr/bin/env bash
# Configures and builds TALVORN into ./build (Ninja, all cores): every target, or only the
# targets named as arguments (scripts/run.sh builds the program and its sounds).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache in depend mode: a miss costs no run of the preprocessor (a tenth of a test source's
# compile time), so a cold cache, as in CI, costs next to nothing; hits are found as before.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
