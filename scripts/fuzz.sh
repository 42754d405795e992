#!/usr/bin/env bash
# Fuzzes the file readers with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]    (default: 60 s each; harnesses: scan dls dlsconvert xpfile prefs lammprefs kit config globalpar isoitc methods itcseries itcresults distgrid distexchange flolist)
# Needs clang. Builds into build-fuzz/, runs each harness over a copy of its seed corpus
# (fuzz/corpus/NAME) for SECONDS, and prints executions per second and coverage from the
# fuzzer's last status line. Inputs that crash are left as build-fuzz/crash-* ; add them to
# fuzz/regressions/NAME once the fault is fixed, so the corpus replay of CTest keeps them fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=(scan dls dlsconvert xpfile prefs lammprefs kit config globalpar isoitc methods itcseries itcresults distgrid distexchange flolist)
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is needed for libFuzzer" >&2
  exit 1
fi
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTALVORN_WITH_QT=OFF -DTALVORN_BUILD_BENCH=OFF -DTALVORN_FUZZ_ENGINE=libfuzzer >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build build-fuzz -j "${FUZZ_JOBS:-4}" --target "${targets[@]}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_one() {
  local h="$1"
  local work="build-fuzz/corpus-$h"
  mkdir -p "$work"
  cp -n fuzz/corpus/"$h"/* fuzz/regressions/"$h"/* "$work"/ 2>/dev/null || true
  local dict=()
  [ -f "fuzz/$h.dict" ] && dict=(-dict="../fuzz/$h.dict")
  (cd build-fuzz && ./fuzz_"$h" "${dict[@]}" -max_total_time="$seconds" -max_len=8192 \
     -print_final_stats=1 "corpus-$h") >"build-fuzz/fuzz-$h.log" 2>&1
}

report() {
  local h="$1" log="build-fuzz/fuzz-$h.log"
  if grep -qE "ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|check failed" "$log"; then
    echo "$h: the fuzzer stopped with a finding; see $log"
    return
  fi
  local execs status
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  status=$(grep -E '^#[0-9]+' "$log" | tail -1)
  echo "$h: $execs executions in ${seconds} s ($((execs / seconds))/s); last status: $status"
}

# FUZZ_PARALLEL=1 runs the harnesses at the same time (one core each).
if [ -n "${FUZZ_PARALLEL:-}" ]; then
  for h in "${harnesses[@]}"; do run_one "$h" & done
  wait || true
else
  for h in "${harnesses[@]}"; do run_one "$h" || true; done
fi
for h in "${harnesses[@]}"; do report "$h"; done
