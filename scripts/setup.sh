#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev libcsv-dev locales python3-jsonschema liblua5.4-dev lua5.4 luajit hyperfine)

bash "$(dirname "$0")/apt-install.sh" setup "${packages[@]}"
