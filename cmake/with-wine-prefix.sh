#!/usr/bin/env bash
# Runs a command with a fresh Wine prefix, made in a temporary folder and
# removed afterwards, and one Wine server kept for the whole command.
#
#   cmake/with-wine-prefix.sh cmake/wine-run.sh build-win/bin/orvu-host.exe info
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS]" >&2; exit 2; }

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

# The prefix is set up once, before the command may start many Wine
# processes at a time. Wine's background programs start here, with their
# output sent nowhere: started by a test they would keep its output pipe
# open and ctest would wait for them.
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1 </dev/null

"$@"
