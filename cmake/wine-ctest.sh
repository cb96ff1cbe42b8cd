#!/usr/bin/env bash
# Runs the test suite of a cross build under Wine, in a fresh Wine prefix
# made in a temporary folder and removed afterwards.
#
#   cmake/wine-ctest.sh build-win [more ctest arguments]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ctest arguments]}
shift

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/orvu-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# No display, and no offer to install Wine's .NET and HTML engines.
export DISPLAY=
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# One Wine server for the whole run, and the prefix set up once before ctest
# starts many Wine processes at a time. Wine's background programs start
# here, with their output sent nowhere: started by a test they would keep its
# output pipe open and ctest would wait for them.
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1 </dev/null

ctest --test-dir "$build" --output-on-failure "$@"
