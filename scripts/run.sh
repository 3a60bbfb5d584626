#!/usr/bin/env bash
# Installs what is needed, builds, and starts the editor. Arguments go to the editor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTRESSEL_BUILD_TESTS=OFF -DTRESSEL_BUILD_BENCH=OFF
exec "${TRESSEL_BUILD_DIR:-$root/build}/bin/tressel" "$@"
