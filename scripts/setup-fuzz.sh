#!/usr/bin/env bash
# Installs what the fuzz targets need beyond the ordinary build: clang and its runtime
# libraries (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer).
# Idempotent: does nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/apt-install.sh setup-fuzz clang libclang-rt-14-dev
