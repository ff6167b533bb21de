#!/usr/bin/env bash
# Builds and runs the test suite: bash scripts/test.sh [preset]   (default preset: default)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
