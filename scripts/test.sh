#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite. Starts the services the
# tests need (private PulseAudio with a null sink, Xvfb for the screenshot checks) and stops
# them by process id when done. Exits non-zero on any failure.
# Extra arguments go to ctest (e.g. -L engine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRESSEL_BUILD_DIR:-$root/build}

"$root/scripts/check-co-await.pl"
"$root/scripts/install-deps.sh"
# The tests and benchmarks are switched on every time: the build folder's cache may hold them off
# (scripts/run.sh builds the editor alone there), and ctest would then run the test programs of
# an older build. TRESSEL_CMAKE_ARGS come after, so they can still switch the benchmarks off.
"$root/scripts/build.sh" -DTRESSEL_BUILD_TESTS=ON -DTRESSEL_BUILD_BENCH=ON ${TRESSEL_CMAKE_ARGS:-}

. "$root/scripts/pulse-env.sh"
xvfb_pid=""
cleanup() {
  pulse_stop
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
pulse_start

# A display for the tests that take screenshots; every other test runs offscreen. Xvfb picks a
# free display itself and names it once it accepts connections, so a display another program
# holds, or one not yet up, cannot fail those tests.
display_file=$(mktemp /tmp/tressel-display-XXXXXX)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
display_num=$(tr -d '[:space:]' <"$display_file")
rm -f "$display_file"
if [ -z "$display_num" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export TRESSEL_TEST_DISPLAY=":$display_num"
export QT_QPA_PLATFORM=offscreen
# In a sanitizer build a report ends the test program, with the stack that led to it.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# GCC 12's and clang 14's address sanitizer take some dynamic TLS blocks for ones with an old
# glibc header and read two words before them; the leak check at exit then dies in its tracer
# ("Tracer caught signal 11") without a report, now and then, in programs whose threads (the
# engine's llvmpipe ones) use such blocks. Leaving __tls_get_addr alone avoids it; leaks in
# the blocks themselves are still found through the threads' stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0

cd "$build"
# A build without tests is a failure, not an empty success.
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" --timeout 900 "$@"
