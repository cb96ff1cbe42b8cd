#!/usr/bin/env bash
# Checks the cross-built plug-in with objdump: it exports exactly the six
# entry points under their plain names, and imports from Windows system DLLs
# only (the compiler runtime is linked in).
#
#   cmake/check-windows-dll.sh build-win/bin/CMOrvuJPEGCodec.plg
set -euo pipefail
dll=${1:?usage: $0 DLL}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

dump=$("$objdump" -p "$dll")

expected="PLG2CanUnloadNow
PLG2GetClassFactory
PLG2RegisterComponent
PLG2RegisterPlugin
PLG2Shutdown
PLG2Startup"
# Names listed in the export name table: "[   0] Name" lines after its title.
exports=$(printf '%s\n' "$dump" |
  awk '/^\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[ *[0-9]+\]/ {print $NF; next} t && NF==0 {t=0}' |
  sort -u)
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print $3}' | sort -u)

status=0
echo "exports:"; printf '  %s\n' $exports
if [ "$exports" != "$expected" ]; then
  echo "FAIL: the exports must be exactly:"; printf '  %s\n' $expected
  status=1
fi

echo "imports:"; printf '  %s\n' $imports
for name in $imports; do
  case "$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')" in
    kernel32.dll | msvcrt.dll | ntdll.dll | user32.dll | advapi32.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *) echo "FAIL: $name is not a Windows system DLL"; status=1 ;;
  esac
done
[ -n "$imports" ] || { echo "FAIL: no import table found"; status=1; }

[ $status = 0 ] && echo "OK: $dll exports the six entry points and imports system DLLs only"
exit $status
