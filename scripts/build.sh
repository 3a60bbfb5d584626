#!/usr/bin/env bash
# Configures and builds the editor, its tests and benchmarks in build/ (or $TRESSEL_BUILD_DIR).
# Extra arguments go to CMake's configure step, e.g. -DTRESSEL_SANITIZE=address,undefined.
# TRESSEL_BUILD_TARGETS (blank-separated) builds only those targets and what they need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRESSEL_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR=$(dirname "$root")
export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
targets=()
for t in ${TRESSEL_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "${TRESSEL_JOBS:-$(nproc)}" "${targets[@]}"
