#!/usr/bin/env bash
# Profiles one short interpreter run under callgrind: the release preset's optimisation and
# link-time inlining, with debug information added in a build directory of its own, so the
# costs by function and by line are those of the code the benchmark times.
#   bash bench/profile_interp.sh [WORKLOAD[:COUNT]]   default loop_int:200000
# WORKLOAD is loop_int, loop_real, branchy, strings or small_run (COUNT runs).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
run=${1:-loop_int:200000}

bash scripts/setup.sh
if ! command -v valgrind >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq valgrind
fi

build="build/bench-profile"
cmake --preset release -B "$build" -DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g
cmake --build "$build" --target zentrel_bench_interp

out="$build/callgrind.${run%%:*}.out"
valgrind --tool=callgrind --callgrind-out-file="$out" \
  "$build/bench/zentrel_bench_interp" --zentrel_run="$run"
echo
echo "== by function, own instructions"
callgrind_annotate "$out" | sed -n '/file:function/,$p' | head -25
echo
echo "== by function, with callees"
callgrind_annotate --inclusive=yes "$out" | sed -n '/file:function/,$p' | head -25
echo
echo "callgrind_annotate --auto=yes $out    shows the costs by source line"
