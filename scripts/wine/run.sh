#!/usr/bin/env bash
# The Windows build's CMAKE_CROSSCOMPILING_EMULATOR: runs a test executable under Wine, in the
# prefix scripts/wine/ctest.sh made for this run, so that every test and every test listing
# sees the same settings.
set -euo pipefail
if [ -z "${ZENTREL_WINE_PREFIX:-}" ] || [ ! -f "${ZENTREL_WINE_PREFIX}/.zentrel-ready" ]; then
  echo "wine/run.sh: no prepared Wine prefix; run the tests through scripts/wine/ctest.sh" >&2
  exit 125
fi
export WINEPREFIX="$ZENTREL_WINE_PREFIX"
export WINEDEBUG=-all
# Wine takes the user's locale and the ANSI code page from it: English (United States), 1252.
export LC_ALL=C.UTF-8
# A crash of the program is a Windows exception, which ends it with the exception's code (and
# fails its test). Wine's own process dying of a signal is not the program's doing: it has been
# seen, rarely, as a program that had finished and reported ends. Such a run is made once more.
status=0
wine "$@" || status=$?
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  echo "wine/run.sh: Wine died of signal $((status - 128)); running the program once more" >&2
  exec wine "$@"
fi
exit "$status"
