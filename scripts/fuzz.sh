#!/usr/bin/env bash
# Builds the libFuzzer targets of the parsers with clang in build-fuzz/ (or
# $TRESSEL_FUZZ_BUILD_DIR) and runs each for the given number of seconds (30 by default) from
# its seed corpus, tests/fuzz/corpus/<name>. A crash, a leak or one input running longer than
# 10 s fails the run; the input that did it is kept under <build>/artifacts/. The seed corpus
# is only read: what a run finds goes into a scratch folder.
# Extra CMake arguments come from TRESSEL_CMAKE_ARGS, as for the test script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRESSEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
names=(ini instance_message orv2_reader orv1_converter)

"$root/scripts/install-deps.sh"
targets=""
for name in "${names[@]}"; do targets+=" fuzz_$name"; done
# The program's library runs instrumented for coverage and addresses; clang 14 cannot combine
# the undefined-behaviour checks with fuzzer-no-link in coroutines (see tests/fuzz).
TRESSEL_BUILD_DIR=$build TRESSEL_BUILD_TARGETS=$targets "$root/scripts/build.sh" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTRESSEL_FUZZ=ON \
  -DTRESSEL_SANITIZE=address,fuzzer-no-link -DTRESSEL_BUILD_BENCH=OFF ${TRESSEL_CMAKE_ARGS:-}

scratch=$(mktemp -d /tmp/tressel-fuzz-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"
failed=()
for name in "${names[@]}"; do
  mkdir -p "$scratch/$name"
  log="$build/artifacts/fuzz_$name.log"
  echo "fuzz_$name: ${seconds} s from tests/fuzz/corpus/$name"
  if LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp" QT_QPA_PLATFORM=offscreen \
       "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -print_final_stats=1 -artifact_prefix="$build/artifacts/fuzz_$name-" \
       "$scratch/$name" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1; then
    grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "$log" | tr '\n' ' '
    echo
  else
    echo "fuzz_$name FAILED (log: $log)" >&2
    tail -n 60 "$log" >&2
    failed+=("fuzz_$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
