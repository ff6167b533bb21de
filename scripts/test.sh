#!/usr/bin/env bash
# Builds and runs the test suite: bash scripts/test.sh [preset]   (default preset: default)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
case "$preset" in
  windows-*) bash scripts/setup-windows.sh ;;
  *) bash scripts/setup.sh ;;
esac
cmake --preset "$preset"
cmake --build --preset "$preset"
case "$preset" in
  # The release ZIP too: its tests unpack it, build against it and run what they built.
  windows-*) cmake --build --preset "$preset" --target package
             bash scripts/wine/ctest.sh "$preset" ;;
  *) ctest --preset "$preset" ;;
esac
