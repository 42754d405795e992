#!/usr/bin/env bash
# Sanitized runs of the tests.
#   scripts/check-sanitizers.sh [address|readers|thread|all] [CTEST-REGEX]
# address: builds build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer (float-to-int
#          overflow included; any undefined behaviour stops the program) and runs every test, or those matching
#          CTEST-REGEX; fontconfig's caches inside Qt are not reported as leaks.
# readers: the pass CI runs: builds in build-asan/ (without Qt) only the test programs of the
#          file readers (kit, datafiles, xpfiles, config) and the fuzz harnesses, and runs
#          those tests and the corpus replays under both sanitizers.
# thread:  builds build-tsan/ with ThreadSanitizer and runs the tests that start threads.
# all (default): address and thread.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-all}"
filter="${2:-}"
jobs="${SANITIZER_JOBS:-$(nproc)}"
root="$(pwd)"

configure_address() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALVORN_SANITIZE=address,undefined -DTALVORN_BUILD_BENCH=OFF \
    -DTALVORN_WITH_QT="$1" >/dev/null
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

run_address() {
  configure_address "${SANITIZE_WITH_QT:-ON}"
  cmake --build build-asan -j "$jobs"
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 1200 ${filter:+-R "$filter"})
}

run_readers() {
  configure_address OFF
  local targets=(test_kit test_datafiles test_xpfiles test_config)
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
  cmake --build build-asan -j "$jobs" --target "${targets[@]}"
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 1200 \
     -L '^(kit|datafiles|xpfiles|config|fuzz)$' ${filter:+-R "$filter"})
}

run_thread() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALVORN_SANITIZE=thread -DTALVORN_BUILD_BENCH=OFF -DTALVORN_WITH_QT=OFF >/dev/null
  cmake --build build-tsan -j "$jobs" --target test_lamm test_kit test_platform test_models test_evaluation test_multisignal
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  (cd build-tsan && ctest --output-on-failure -j "$jobs" --timeout 1200 \
     -R "${filter:-Lists\.|Worker|Threads\.|Concurrent|Marshalled|EvalReactingThreads|FluorescenceSV\.MonteCarlo}")
}

case "$mode" in
  address) run_address ;;
  readers) run_readers ;;
  thread) run_thread ;;
  all) run_address; run_thread ;;
  *) echo "usage: $0 [address|readers|thread|all] [CTEST-REGEX]" >&2; exit 2 ;;
esac
