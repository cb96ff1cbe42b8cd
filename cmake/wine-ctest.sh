#!/usr/bin/env bash
# Runs the test suite of a cross build under Wine, in a fresh Wine prefix
# (see with-wine-prefix.sh); further arguments go to ctest. Afterwards it
# lists every skipped test with the reason it gave.
#
#   cmake/wine-ctest.sh build-win -j8
set -uo pipefail
build=${1:?usage: $0 BUILD_DIR [ctest arguments]}
shift
# A Wine test process now and then dies as it starts on a loaded machine,
# before the test runs (no output, a few hundredths of a second): each failed
# test gets one more run. The Linux runs of the same suite retry nothing.
"$(dirname "$0")/with-wine-prefix.sh" ctest --test-dir "$build" --output-on-failure --repeat until-pass:2 "$@"
status=$?

log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ] && grep -q '^\[  SKIPPED \]' "$log"; then
  echo "Skipped tests and their reasons:"
  awk '{ sub(/\r$/, "") }
       /^\[ RUN      \]/ { name = $NF; reason = ""; grab = 0; next }
       / Skipped$/ && name != "" { grab = 1; next }
       /^\[  SKIPPED \]/ && name != "" {
         printf "  %s: %s\n", name, (reason == "" ? "(no reason given)" : reason); name = ""; grab = 0; next }
       grab { reason = reason (reason == "" ? "" : " ") $0 }' "$log"
fi
exit $status
