#!/bin/sh
# Runs a Windows program of the cross build under Wine, without Wine's own
# diagnostics. The prefix is the caller's WINEPREFIX (cmake/wine-ctest.sh
# makes a fresh one).
WINEDEBUG="${WINEDEBUG:--all}"
export WINEDEBUG
exec wine "$@"
