#!/usr/bin/env bash
# Runs the test suite of a cross build under Wine, in a fresh Wine prefix
# (see with-wine-prefix.sh); further arguments go to ctest.
#
#   cmake/wine-ctest.sh build-win -j8
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ctest arguments]}
shift
exec "$(dirname "$0")/with-wine-prefix.sh" ctest --test-dir "$build" --output-on-failure "$@"
