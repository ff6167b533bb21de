#!/usr/bin/env bash
# Builds the library and the command-line tool, checks the shipped example script and runs the
# unit conversion example document.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zentrel_cli
./build/default/tools/zentrel/zentrel check examples/mixing_tank.calc
./build/default/tools/zentrel/zentrel run examples/unit_conversion.json
