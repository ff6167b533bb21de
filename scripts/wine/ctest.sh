#!/usr/bin/env bash
# Runs a Windows preset's tests under Wine: bash scripts/wine/ctest.sh PRESET [ctest arguments]
# Guards against runs that pass without running anything: Wine without its 32-bit loader runs
# a 32-bit executable as nothing and exits 0, and Wine's crash debugger turns a crash into an
# exit code of 0. So each run gets a fresh prefix in a temporary folder, made before the tests
# are listed (a cold prefix outlasts a listing's timeout), with the debugger taken out, and a
# probe executable must print its line and exit with its code before ctest starts.
set -euo pipefail
cd "$(dirname "$0")/../.."
preset=${1:?usage: wine/ctest.sh PRESET [ctest arguments]}
shift

if [ ! -x /usr/lib/wine/wine ]; then
  echo "wine/ctest.sh: Wine's 32-bit loader is missing (package wine32:i386)" >&2
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zentrel-wine.XXXXXX")
export ZENTREL_WINE_PREFIX="$scratch/prefix"
finish() {
  WINEPREFIX="$ZENTREL_WINE_PREFIX" wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT

export WINEPREFIX="$ZENTREL_WINE_PREFIX" WINEDEBUG=-all LC_ALL=C.UTF-8
started=$(date +%s)
wineboot --init >/dev/null 2>&1
wineserver --wait
# An unhandled exception ends the process with its code, as on a Windows without a debugger.
# An empty command, not a missing one: without the value Wine starts winedbg all the same.
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
wine reg add "$aedebug" /v Debugger /t REG_SZ /d "" /f >/dev/null 2>&1
if ! wine reg query "$aedebug" /v Debugger 2>/dev/null | tr -d '\r' | grep -Eq '^ +Debugger +REG_SZ *$'; then
  echo "wine/ctest.sh: cannot take the crash debugger out of the prefix" >&2
  exit 1
fi
touch "$ZENTREL_WINE_PREFIX/.zentrel-ready"
echo "wine/ctest.sh: prefix ready in $(( $(date +%s) - started )) s"

probe="build/$preset/bin/wine_probe.exe"
set +e
output=$(bash scripts/wine/run.sh "$probe" | tr -d '\r')
code=$?
set -e
if [ "$code" -ne 42 ] || [ "$output" != "zentrel wine probe" ]; then
  echo "wine/ctest.sh: the probe gave exit code $code and \"$output\": Wine does not run 32-bit programs here" >&2
  exit 1
fi

ctest --preset "$preset" "$@"
