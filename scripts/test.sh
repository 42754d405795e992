#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; arguments go to ctest (CI leaves out the
# labels its address pass runs whole: .ci/run). Each test's count of the threads it started goes
# to build/thread-record.txt (tests/testmain.cpp), by which the thread pass checks its list of
# tests (scripts/check-sanitizers.sh thread).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export TALVORN_THREAD_RECORD="${TALVORN_THREAD_RECORD:-$PWD/build/thread-record.txt}"
rm -f "$TALVORN_THREAD_RECORD"
cd build && ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
