#!/usr/bin/env bash
# scripts/run.sh, then scripts/test.sh, in a small tree of their own: the real build and test
# scripts over a project whose one test program is copied from its source by the build. After
# run.sh has configured the build folder without tests, test.sh must still build the current
# test and run it: a failure planted in between is reported, not a success of the older copy.
# Argument: the source tree whose scripts are tried.
set -euo pipefail
source_root=$1
work=$(mktemp -d /tmp/tressel-scripts-XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root/scripts" "$root/tests" "$work/bin"
cp "$source_root/scripts/run.sh" "$source_root/scripts/test.sh" "$source_root/scripts/build.sh" "$root/scripts/"

# What the scripts call besides CMake and ctest, standing in for the real installers and services.
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/check-co-await.pl"
printf 'pulse_start() { :; }\npulse_stop() { :; }\n' >"$root/scripts/pulse-env.sh"
printf '#!/bin/sh\necho 99 >&3\nexec sleep 600\n' >"$work/bin/Xvfb"
chmod +x "$root/scripts/"*.sh "$root/scripts/check-co-await.pl" "$work/bin/Xvfb"

cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(scripts_check NONE)
option(TRESSEL_BUILD_TESTS "Build the test suite" ON)
option(TRESSEL_BUILD_BENCH "Build the benchmark programs" ON)
file(WRITE ${CMAKE_BINARY_DIR}/bin/tressel "#!/bin/sh\nexit 0\n")
file(CHMOD ${CMAKE_BINARY_DIR}/bin/tressel PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(TRESSEL_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
CMAKE
cat >"$root/tests/CMakeLists.txt" <<'CMAKE'
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/check.sh
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/check.sh ${CMAKE_CURRENT_BINARY_DIR}/check.sh
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/check.sh)
add_custom_target(check_program ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/check.sh)
add_test(NAME Planted.Check COMMAND sh ${CMAKE_CURRENT_BINARY_DIR}/check.sh)
CMAKE

run() { env -u TRESSEL_BUILD_DIR -u TRESSEL_CMAKE_ARGS PATH="$work/bin:$PATH" TRESSEL_JOBS=1 "$@"; }
fail() {
  echo "FAILED: $1" >&2
  [ -f "$work/out" ] && cat "$work/out" >&2
  exit 1
}

echo 'exit 0' >"$root/tests/check.sh"
run bash "$root/scripts/test.sh" >"$work/out" 2>&1 || fail "a passing test fails the test script"
grep -q 'Planted.Check' "$work/out" || fail "the test script ran no test"

echo 'echo planted failure; exit 1' >"$root/tests/check.sh"
run bash "$root/scripts/run.sh" >"$work/out" 2>&1 || fail "run.sh did not build and start"
if run bash "$root/scripts/test.sh" >"$work/out" 2>&1; then
  fail "test.sh after run.sh reported success over a failing test"
fi
grep -q 'planted failure' "$work/out" || fail "test.sh did not run the current test program"

# A build without any test is an error, not an empty success.
echo 'exit 0' >"$root/tests/check.sh"
run bash "$root/scripts/test.sh" -R 'NoSuchTest' >"$work/out" 2>&1 && fail "test.sh passed without running a test"

# The continuous integration's own folder and arguments still win over the defaults.
run env TRESSEL_BUILD_DIR="$work/other" TRESSEL_CMAKE_ARGS="-DTRESSEL_BUILD_BENCH=OFF" \
  bash "$root/scripts/test.sh" >"$work/out" 2>&1 || fail "test.sh with the CI's folder and arguments"
grep -q '^TRESSEL_BUILD_BENCH:BOOL=OFF' "$work/other/CMakeCache.txt" || fail "TRESSEL_CMAKE_ARGS were not applied"
grep -q '^TRESSEL_BUILD_TESTS:BOOL=ON' "$work/other/CMakeCache.txt" || fail "the CI's build has no tests"
echo "run.sh then test.sh built and ran the current tests"
