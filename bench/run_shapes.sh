#!/usr/bin/env bash
# Times shapes of script that the interpreter benchmark's workloads leave out (bench/shapes:
# logic chains, negation, powers, real limits, IF expressions, nested loops, assignments, text
# cases, ...) beside the same loops in Lua 5.4 and LuaJIT's interpreter (luajit -joff). Each
# figure is the fastest of RUNS runs: zentrel's a whole execute_zentrel_exx run of the .zs file
# (parse included), Lua's the loop of the .lua file timed inside it. Figures only; a script
# that fails stops the run.
#   RUNS=3   runs of each system on each shape
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
RUNS=${RUNS:-3}

bash scripts/setup.sh  # lua5.4 and luajit are in its list
cmake --preset release >/dev/null
cmake --build --preset release --target zentrel_bench_interp >/dev/null
binary="build/release/bench/zentrel_bench_interp"

# The fastest of RUNS runs of a Lua program, in ms, from what it writes to stderr.
best_lua() {
  local best=""
  for _ in $(seq "$RUNS"); do
    local ms
    ms=$("$@" 2>&1 >/dev/null)
    best=$(awk -v a="$ms" -v b="$best" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }')
  done
  echo "$best"
}

echo "| shape | zentrel ms | lua5.4 ms | luajit -joff ms | zentrel/lua5.4 | zentrel/luajit-joff |"
echo "|---|---|---|---|---|---|"
for script in bench/shapes/*.zs; do
  name=$(basename "$script" .zs)
  line=$("$binary" --zentrel_file="$script:$RUNS")
  case "$line" in *error*) echo "$line" >&2; exit 1 ;; esac
  zentrel=$(sed -n 's/.* \([0-9]*\) ns$/\1/p' <<<"$line" | awk '{ printf "%.2f", $1 / 1e6 }')
  lua=$(best_lua lua5.4 "bench/shapes/$name.lua")
  joff=$(best_lua luajit -joff "bench/shapes/$name.lua")
  awk -v n="$name" -v z="$zentrel" -v l="$lua" -v j="$joff" \
    'BEGIN { printf "| %s | %s | %s | %s | %.2fx | %.2fx |\n", n, z, l, j, z / l, z / j }'
done
