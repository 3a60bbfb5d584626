#!/usr/bin/env bash
# Lists the tests of the program given, as the build's test discovery does, from a shell that
# names no runtime folder, and fails when the program prints anything on its standard error.
set -uo pipefail
printed=$(env -u XDG_RUNTIME_DIR "$1" --gtest_list_tests 2>&1 >/dev/null)
if [ -n "$printed" ]; then
  echo "printed while listing its tests:" >&2
  echo "$printed" >&2
  exit 1
fi
