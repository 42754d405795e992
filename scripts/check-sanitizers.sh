#!/usr/bin/env bash
# Sanitized runs of the tests.
#   scripts/check-sanitizers.sh [address|readers|ci|thread|all] [CTEST-REGEX]
# address: builds build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer (float-to-int
#          overflow included; any undefined behaviour stops the program) and runs every test, or those matching
#          CTEST-REGEX; fontconfig's caches inside Qt are not reported as leaks.
# readers: builds in build-asan/ (without Qt) only the test programs of the file readers (kit,
#          datafiles, xpfiles, config) and the fuzz harnesses, and runs those tests and the
#          corpus replays under both sanitizers.
# ci:      the address pass CI runs: the readers' programs (whole, one process each: most of
#          their tests cost less than a sanitized process's start; the plain pass runs them one
#          by one) and the corpus replays as above (the kit's programs hold its arrays too), the
#          sweeps of typed values over every dialog number field and every number prompt of
#          every command (fields, which run the solvers at the ends of the values they take; CI's
#          plain pass leaves them to this one but the sweeps, whose sanitized builds type only
#          the values that reach the code, and its plain pass the others), the distributions',
#          tools' and evaluation
#          programs (where these sanitizers found a freed experiment reached through its slot
#          and a mismatched release in the explorers' ITC preview) without the tests long by
#          nature (fits, Monte Carlo: $long_tests below). The Lamm solver's range ends run in
#          fields; the other numerical programs are left to the plain pass.
# thread:  builds build-tsan/ with ThreadSanitizer and runs the tests that start threads, as the
#          plain pass recorded them (tests/thread-tests.txt, checked by build/thread-record.txt;
#          the whole-program fits on worker threads are left to the plain pass: their threads
#          run the paths the threaded unit tests cover, at many times the cost); of the test
#          programs only the sources holding those tests are built.
# all (default): address and thread.
# The address pass compiles its core at -Og: in 40 % less time than at -O1 (the instrumented
# code of both sanitizers), and its tests run as fast (the sweeps) or a tenth slower. The thread
# pass compiles its core without optimisation: its 27 tests run 10 s longer than at -O1, its
# build takes a minute less.
# Sanitized builds group the core's sources across folders (CMakeLists.txt: TALVORN_UNITY_ACROSS),
# 13 % less compile time than groups of one folder.
# Sanitized builds compile with line tables (-g1): reports name files and lines, and
# the build costs about half of an -O2 build with full debug information. Without variable
# tracking (CMakeLists.txt: line tables carry no variable locations) the instrumented code of the
# address and undefined-behaviour sanitizers compiles in half the time.
# Address-sanitized programs without Qt are linked at a fixed address (-no-pie): a start then
# applies no relocations, 0.4 CPU-s less for each of the hundreds of test processes.
# Their tests have five times the time limits of a plain build (TALVORN_TEST_TIMEOUT follows
# TALVORN_SANITIZE); --timeout covers only tests without a limit of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache in depend mode: a miss costs no run of the preprocessor (a tenth of a test source's
# compile time), so a cold cache, as in CI, costs next to nothing; hits are found as before.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
mode="${1:-all}"
filter="${2:-}"
jobs="${SANITIZER_JOBS:-$(nproc)}"
root="$(pwd)"

# Configures build-asan once per run and with-Qt setting (a configure costs about ten CPU-seconds).
configured_address=""
configure_address() {
  if [ "$configured_address" != "$1" ]; then
    configured_address=$1
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" -DTALVORN_SANITIZE=address,undefined -DTALVORN_BUILD_BENCH=OFF \
      -DTALVORN_WITH_QT="$1" -DTALVORN_UNITY_ACROSS=ON >/dev/null
  fi
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

run_address() {
  configure_address "${SANITIZE_WITH_QT:-ON}"
  cmake --build build-asan -j "$jobs"
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 1200 ${filter:+-R "$filter"})
}

# Builds the named test programs (and the fuzz harnesses) without Qt and runs their tests.
run_address_programs() {
  configure_address OFF
  local targets=() labels=(fuzz)
  for p in "$@"; do targets+=("test_$p"); labels+=("$p"); done
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
  cmake --build build-asan -j "$jobs" --target "${targets[@]}"
  # The selection is built as an array: each option and its value stay two words.
  local joined select
  joined=$(IFS='|'; echo "${labels[*]}")
  select=(-L "^(${joined})\$")
  if [ -n "${filter:-}" ]; then select+=(-R "$filter"); fi
  if [ -n "${exclude:-}" ]; then select+=(-E "$exclude"); fi
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 1200 "${select[@]}")
}

# Builds the named test programs without Qt and runs each whole in one process, with the gtest
# filter FILTER (first argument): a process per test costs more than most of their tests (the
# sanitizers' start and the program's: 5.4 CPU-minutes for the distributions', tools' and
# evaluation programs as ctest runs them, 2.2 run whole), and the programs pass run whole.
run_address_whole() {
  local gfilter=$1
  shift
  configure_address OFF
  local targets=()
  for p in "$@"; do targets+=("test_$p"); done
  cmake --build build-asan -j "$jobs" --target "${targets[@]}"
  for p in "$@"; do
    echo "address: test_$p --gtest_filter=$gfilter"
    (cd build-asan && timeout 1200 "./test_$p" --gtest_filter="$gfilter" --gtest_brief=1)
  done
}

# Tests long by nature, left to the plain pass: the fits (the whole-program fits and the tests
# that fit back what they made) and the Monte Carlo runs.
long_tests='-*WholeProgram.*:*MonteCarlo*:*Fits*:*FitOf*:*InGlobalFit*:*IsFitted*:*GlobalFitRecovers*:*PercentOffRecovers*'
# The Lamm solver's runs at the ends of its settings' and parameters' ranges (max dc/c at its
# least and below, s at +-1e5 S, v-bar at 5) run under the sanitizer through the whole program in
# tests/fields (FieldRuns, RangeEnds, DialogSweep): test_lamm itself is not built here, its build
# under the sanitizer costing three CPU-minutes for a handful of tests.

run_readers() { run_address_programs kit datafiles xpfiles config; }
run_ci() {
  run_address_programs fields
  run_address_whole '*' kit datafiles xpfiles config
  run_address_whole "$long_tests" distributions tools evaluation
}

# The thread pass's tests: those that start threads, found by what they run. The plain pass
# (scripts/test.sh) records for each test the threads it started (tests/testmain.cpp counts every
# pthread_create; TALVORN_THREAD_RECORD, build/thread-record.txt); tests/thread-tests.txt lists
# the tests the pass runs, and the record checks that list: a test that started a thread and is
# neither listed nor left to the plain pass below, or a listed test that started none, fails the
# pass by name (scripts/test_files.py --thread-record). Left to the plain pass: the whole-program
# fits and the whole-program Cancel tests (CommandCancel) and the reacting systems' fits and fit
# endings on worker threads (tests/fitting: their
# threads run the paths the listed tests cover, at many times the cost), the Qt window's tests
# (tests/gui, Gui and the *Qt suites: this build has no Qt) and the sweeps of typed values
# (tests/fields, run under the address sanitizer). Only the listed tests' sources (and their folders' helpers) are
# built.
thread_list=tests/thread-tests.txt
thread_record="${TALVORN_THREAD_RECORD:-$root/build/thread-record.txt}"
thread_folders_left='fields|gui'
thread_left='WholeProgram|^CommandCancel\.|^Gui\.|Qt\.|^ReactingGlobalFit\.|^ReactingFitEndings\.|^SlowOffRateStarts\.|^FitEndings\.|^ErrorAnalysisProgram\.'

run_thread() {
  local folders=() names select sources targets=()
  if [ -z "$filter" ]; then
    if [ -f "$thread_record" ]; then
      python3 scripts/test_files.py --thread-record "$thread_record" "$thread_list" "$thread_left" "$thread_folders_left"
    else
      echo "thread: no record of the plain pass ($thread_record): $thread_list is not checked"
    fi
  fi
  mapfile -t folders < <(awk '{sub(/#.*/, "")} NF >= 2 {print $1}' "$thread_list" | sort -u)
  # Each listed test by its name, the parameterised ones with every instantiation and index.
  names=$(awk '{sub(/#.*/, "")} NF >= 2 {gsub(/\./, "\\.", $2); printf "%s%s", sep, $2; sep = "|"}' "$thread_list")
  select="${filter:-(^|/)($names)(/|\$)}"
  local dirs=()
  for p in "${folders[@]}"; do dirs+=("tests/$p"); done
  sources=$(python3 scripts/test_files.py "$select" "$thread_left" "${dirs[@]}")
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1" -DTALVORN_SANITIZE=thread -DTALVORN_BUILD_BENCH=OFF -DTALVORN_WITH_QT=OFF \
    -DTALVORN_UNITY_ACROSS=ON \
    -DTALVORN_TEST_SOURCES="$sources" >/dev/null
  for p in "${folders[@]}"; do
    case ";$sources" in *";$root/tests/$p/"*) targets+=("test_$p") ;; esac
  done
  cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  (cd build-tsan && ctest --output-on-failure -j "$jobs" --timeout 1200 -R "$select" -E "$thread_left")
}

case "$mode" in
  address) run_address ;;
  readers) run_readers ;;
  ci) run_ci ;;
  thread) run_thread ;;
  all) run_address; run_thread ;;
  *) echo "usage: $0 [address|readers|ci|thread|all] [CTEST-REGEX]" >&2; exit 2 ;;
esac
