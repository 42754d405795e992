#!/usr/bin/env bash
# Configures and builds TALVORN into ./build (Ninja, all cores): every target, or only the
# targets named as arguments (scripts/run.sh builds the program and its sounds).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
