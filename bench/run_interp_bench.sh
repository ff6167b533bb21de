#!/usr/bin/env bash
# Builds the release preset's interpreter benchmark and runs it beside the comparison programs
# of the anchors folder (Lua 5.4, LuaJIT without and with its JIT, CPython, plain C++) on the
# same workloads, in interleaved rounds, then prints one table: each system's time per
# iteration, the ratios to Lua 5.4, the all-cores scaling of whole runs and the heap
# allocations per loop pass. The workloads the anchors folder lacks (if_body, do_while,
# do_until, kind_change, kind_change_ifexp, text_compare, nested_select, round_robin) have their
# Lua programs in bench/anchors_extra/ and run beside Lua 5.4 and LuaJIT -joff only; every
# workload's zentrel time is also set against those two. After the rounds come the growth of
# parse and bind with a script's size (zentrel_bench_growth) and the peak resident memory of
# parsing the compile workload against Lua's load (zentrel_bench_rss), each in fresh processes.
# Figures only: nothing here fails on speed (a wrong checksum does).
#
#   ROUNDS=5                 rounds; each runs every system once on every workload
#   REPETITIONS=3            zentrel's repetitions in each round, interleaved at random; the
#                            round's figure is their median
#   ZENTREL_BENCH_ANCHORS    the anchors' folder; default ../shared/bench-anchors from the
#                            repository root
#   GROWTH_REPETITIONS=3     repetitions of each growth benchmark, interleaved at random
#   RSS_RUNS=3               fresh processes per system for the peak resident memory
#   PYTHON, LUA, LUAJIT, CXX the systems' programs, as in the anchors' run_all.sh
# Extra arguments go to the benchmark binary (e.g. --benchmark_min_time=2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

ROUNDS=${ROUNDS:-5}
REPETITIONS=${REPETITIONS:-3}
GROWTH_REPETITIONS=${GROWTH_REPETITIONS:-3}
RSS_RUNS=${RSS_RUNS:-3}
PYTHON=${PYTHON:-/usr/bin/python3}
LUA=${LUA:-lua5.4}
LUAJIT=${LUAJIT:-luajit}
CXX=${CXX:-g++}
anchors_source=${ZENTREL_BENCH_ANCHORS:-$root/../shared/bench-anchors}

# lua5.4, luajit and hyperfine are in the setup script's list with the build's packages.
bash scripts/setup.sh
command -v "$PYTHON" >/dev/null || { echo "no $PYTHON" >&2; exit 2; }
[ -d "$anchors_source" ] || { echo "no anchors folder at $anchors_source" >&2; exit 2; }

cmake --preset release
cmake --build --preset release --target zentrel_bench_interp zentrel_bench_growth zentrel_bench_rss
binary="build/release/bench/zentrel_bench_interp"
growth_binary="build/release/bench/zentrel_bench_growth"
rss_binary="build/release/bench/zentrel_bench_rss"

work="build/release/bench/interp"
results="$work/results"
anchors="$work/anchors"
rm -rf "$work"
mkdir -p "$results"
# A private copy: the shared folder may be read-only, and its programs are built in place (the
# Lua ones find the clock module through ../build relative to themselves).
cp -r "$anchors_source" "$anchors"
chmod -R u+w "$anchors"
rm -rf "$anchors/build" "$anchors/results"
mkdir -p "$anchors/build"
# The workloads the anchors lack come from bench/anchors_extra, beside the anchors' own, so
# that their Lua programs find the clock module the same way.
for d in bench/anchors_extra/*/; do
  w=$(basename "$d")
  [ -d "$anchors/$w" ] || cp -r "$d" "$anchors/$w"
done

LOOP_WORKLOADS=(loop_int loop_real branchy strings)
# Whole-process loops and in-process runs beside Lua 5.4 and LuaJIT -joff only.
EXTRA_WORKLOADS=(if_body do_while do_until kind_change kind_change_ifexp text_compare nested_select)
EXTRA_INPROC=(round_robin)
EXTRA_SYSTEMS=(lua5.4 luajit-joff)
# The anchors' own build step, for the workloads compared here.
for w in "${LOOP_WORKLOADS[@]}" small_run; do
  "$CXX" -O2 -std=c++17 -Wall -Wextra -o "$anchors/build/$w" "$anchors/$w/$w.cpp"
done
gcc -O2 -shared -fPIC $(pkg-config --cflags lua5.4) -o "$anchors/build/monoclock.so" \
  "$anchors/lib/monoclock.c"

ALL_SYSTEMS=(lua5.4 luajit-joff luajit cpython cpp)
LOAD_SYSTEMS=(lua5.4 luajit-joff luajit cpython)  # small_run_load has no C++ program

# Command line of system $1 on workload $2, as the anchors' run_all.sh makes it: LuaJIT runs
# <w>.jit.lua where one exists (the 5.4 file uses integer //), else the shared <w>.lua.
cmd_for() {
  local sys=$1 w=$2 jf="$anchors/$2/$2.lua"
  [ -f "$anchors/$w/$w.jit.lua" ] && jf="$anchors/$w/$w.jit.lua"
  case $sys in
    lua5.4)      echo "$LUA $anchors/$w/$w.lua" ;;
    luajit-joff) echo "$LUAJIT -joff $jf" ;;
    luajit)      echo "$LUAJIT $jf" ;;
    cpython)     echo "$PYTHON $anchors/$w/$w.py" ;;
    cpp)         echo "$anchors/build/$w" ;;
    *) echo "unknown system $sys" >&2; return 1 ;;
  esac
}

cores=$(nproc)
{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "tree: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet HEAD -- src platform 2>/dev/null || echo ' with uncommitted changes in src/ or platform/')"
  echo "nproc: $cores; cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "lua5.4: $($LUA -v 2>&1 | head -1)"
  echo "luajit: $($LUAJIT -v 2>&1 | head -1)"
  echo "cpython: $PYTHON $($PYTHON --version 2>&1)"
  echo "c++: $($CXX --version | head -1) -O2 -std=c++17"
  echo "hyperfine: $(hyperfine --version)"
} > "$results/machine.txt"

# --- checksums: one run of everything, which is also the warm-up ----------------------------
# zentrel checks every timed run against a C++ reference itself; here its results must equal
# each anchor's printed line.
echo "checksums (one run of every system)..."
"$binary" --zentrel_checksums > "$results/zentrel_checksums.txt"
bad=0
check() {  # workload, system, its output, the line it must equal
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" >> "$results/checksums.tsv"
  if [ "$3" != "$4" ]; then
    echo "CHECKSUM MISMATCH in $1: $2 printed '$3', expected '$4'" >&2
    bad=1
  fi
}
zentrel_line() { sed -n "s/^$1 //p" "$results/zentrel_checksums.txt"; }
anchor_out() { $(cmd_for "$1" "$2") 2>/dev/null | sed '/^TIME_NS/d' | tr '\n' ' ' | sed 's/ *$//'; }
for w in "${LOOP_WORKLOADS[@]}" small_run_load; do
  ref=$(zentrel_line "$w")
  check "$w" zentrel "$ref" "$ref"
  systems=("${ALL_SYSTEMS[@]}")
  [ "$w" = small_run_load ] && systems=("${LOAD_SYSTEMS[@]}")
  for s in "${systems[@]}"; do check "$w" "$s" "$(anchor_out "$s" "$w")" "$ref"; done
  echo "  $w: $ref"
done
for w in "${EXTRA_WORKLOADS[@]}" "${EXTRA_INPROC[@]}"; do
  ref=$(zentrel_line "$w")
  check "$w" zentrel "$ref" "$ref"
  for s in "${EXTRA_SYSTEMS[@]}"; do check "$w" "$s" "$(anchor_out "$s" "$w")" "$ref"; done
  echo "  $w: $ref"
done
# small_run, the precompiled call of 1,000,000 runs, has no zentrel counterpart: the anchors
# must agree among themselves.
ref=""
for s in "${ALL_SYSTEMS[@]}"; do
  out=$(anchor_out "$s" small_run)
  [ -z "$ref" ] && ref=$out
  check small_run "$s" "$out" "$ref"
done
echo "  small_run (anchors only): $ref"
[ "$bad" -eq 0 ] || { echo "checksums differ: no timing" >&2; exit 1; }

# --- timing, in interleaved rounds --------------------------------------------------------
# The machine is shared and its speed comes and goes in bursts: each round runs every system
# once, in a rotated order, with zentrel first in odd rounds and last in even ones, so that a
# burst falls on all of them alike and the medians over rounds sit it out.
run_zentrel() {
  "$binary" --benchmark_repetitions="$REPETITIONS" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/zentrel.round$1.json" --benchmark_out_format=json "${@:2}" \
    >> "$results/zentrel.log" 2>&1
}
run_anchors() {
  local r=$1 n=${#ALL_SYSTEMS[@]} i s t
  for w in "${LOOP_WORKLOADS[@]}"; do
    local args=()
    for i in $(seq 0 $((n - 1))); do
      s=${ALL_SYSTEMS[$(( (i + r) % n ))]}
      args+=(-n "$s" "$(cmd_for "$s" "$w")")
    done
    hyperfine -N --style basic -r 1 --export-json "$results/$w.round$r.json" "${args[@]}" \
      >> "$results/hyperfine.log" 2>&1
  done
  n=${#EXTRA_SYSTEMS[@]}
  for w in "${EXTRA_WORKLOADS[@]}"; do
    local args=()
    for i in $(seq 0 $((n - 1))); do
      s=${EXTRA_SYSTEMS[$(( (i + r) % n ))]}
      args+=(-n "$s" "$(cmd_for "$s" "$w")")
    done
    hyperfine -N --style basic -r 1 --export-json "$results/$w.round$r.json" "${args[@]}" \
      >> "$results/hyperfine.log" 2>&1
  done
  for w in small_run_load small_run "${EXTRA_INPROC[@]}"; do
    local systems=("${ALL_SYSTEMS[@]}")
    [ "$w" = small_run_load ] && systems=("${LOAD_SYSTEMS[@]}")
    [ "$w" = round_robin ] && systems=("${EXTRA_SYSTEMS[@]}")
    local m=${#systems[@]}
    for i in $(seq 0 $((m - 1))); do
      s=${systems[$(( (i + r) % m ))]}
      t=$($(cmd_for "$s" "$w") 2>/dev/null | sed -n 's/^TIME_NS //p')
      printf '%s\t%s\t%s\t%s\n' "$w" "$s" "$r" "$t" >> "$results/inproc.tsv"
    done
  done
}
# What all cores give programs that share no memory: one process alone, then one process per
# core at once; first Lua 5.4's small_run_load, then zentrel's own one-thread small_run. Against
# these the library's all-cores ratio (threads of one process) shows what is the machine's and
# what comes from sharing inside the process.
run_machine_scaling() {
  local r=$1 count=30000 j
  t=$($LUA "$anchors/small_run_load/small_run_load.lua" $count | sed -n 's/^TIME_NS //p')
  printf '%s\t1\t%s\n' "$r" "$t" >> "$results/machine_scaling.tsv"
  for j in $(seq "$cores"); do
    $LUA "$anchors/small_run_load/small_run_load.lua" $count | sed -n 's/^TIME_NS //p' \
      > "$results/machine_scaling.$r.$j" &
  done
  wait
  for j in $(seq "$cores"); do
    printf '%s\t%s\t%s\n' "$r" "$cores" "$(cat "$results/machine_scaling.$r.$j")" \
      >> "$results/machine_scaling.tsv"
    rm -f "$results/machine_scaling.$r.$j"
  done
  local one=(--benchmark_filter='^small_run/real_time/threads:1$' --benchmark_format=json)
  "$binary" "${one[@]}" > "$results/processes.round$r.alone.json" 2>/dev/null
  for j in $(seq "$cores"); do
    "$binary" "${one[@]}" > "$results/processes.round$r.$j.json" 2>/dev/null &
  done
  wait
}

for r in $(seq 1 "$ROUNDS"); do
  if [ $((r % 2)) -eq 1 ]; then
    run_zentrel "$r" "$@"
    run_anchors "$r"
  else
    run_anchors "$r"
    run_zentrel "$r" "$@"
  fi
  run_machine_scaling "$r"
  echo "round $r of $ROUNDS done (load $(cut -d' ' -f1-3 /proc/loadavg))"
done

# --- growth of parse and bind with a script's size ------------------------------------------
echo "growth of parse and bind (zentrel_bench_growth)..."
"$growth_binary" --benchmark_repetitions="$GROWTH_REPETITIONS" \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05 \
  --benchmark_out="$results/growth.json" --benchmark_out_format=json \
  >> "$results/growth.log" 2>&1

# --- peak resident memory of parsing the compile workload -----------------------------------
# Every figure from a fresh process: the peak never goes down. zentrel_bench_rss makes the text
# the same way in each mode and parses it with the front end or with Lua 5.4's load; the Lua
# interpreters' own compile.lua (which makes the text in Lua) is measured as a whole process.
echo "peak resident memory (zentrel_bench_rss)..."
peak_kib() {  # a command's whole-process peak resident memory in KiB, from wait4
  python3 -c 'import os, subprocess, sys
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(p.pid, 0)
sys.exit("failed: " + " ".join(sys.argv[1:])) if status else print(usage.ru_maxrss)' "$@"
}
for j in $(seq "$RSS_RUNS"); do
  for m in none zentrel lua; do
    line=$("$rss_binary" "$m")
    printf '%s\t%s\t%s\n' "$m" "$j" "$line" >> "$results/rss.tsv"
  done
  printf 'lua5.4 compile.lua\t%s\tpeak_rss_kib %s\n' "$j" \
    "$(peak_kib $LUA "$anchors/compile/compile.lua")" >> "$results/rss.tsv"
  printf 'luajit -joff compile.lua\t%s\tpeak_rss_kib %s\n' "$j" \
    "$(peak_kib $LUAJIT -joff "$anchors/compile/compile.lua")" >> "$results/rss.tsv"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$results/machine.txt"

# --- the table ----------------------------------------------------------------------------
cat "$results/machine.txt"
python3 - "$results" "$cores" <<'PY'
import json
import statistics
import sys
from pathlib import Path

results = Path(sys.argv[1])
cores = int(sys.argv[2])
SYSTEMS = ["zentrel", "lua5.4", "luajit-joff", "luajit", "cpython", "cpp"]
# Iterations of each workload in every system's run (the anchors' default counts).
PASSES = {"loop_int": 10_000_000, "loop_real": 10_000_000, "branchy": 5_000_000,
          "strings": 1_000_000,
          # bench/anchors_extra's workloads, whose programs use the same counts by default
          "if_body": 5_000_000, "do_while": 5_000_000, "do_until": 5_000_000,
          "kind_change": 1_500_000, "kind_change_ifexp": 1_500_000,
          "text_compare": 500_000, "nested_select": 3_000_000}
ROWS = [(w, "ns/pass") for w in PASSES] + [
    ("small_run_load", "us/run"), ("round_robin", "us/run"), ("small_run", "ns/call")]
LABEL = {"small_run_load": "small_run (whole run from text)",
         "round_robin": "round_robin (1,000 texts in turn)",
         "small_run": "precompiled call (reference)"}
# Runs of 100,000 that time themselves (TIME_NS), reported per run.
WHOLE_RUNS = {"small_run_load", "round_robin"}

samples = {}  # (row, system) -> [time per iteration in the row's unit], one per round
def add(row, system, value):
    samples.setdefault((row, system), []).append(value)

def round_number(path):
    return int(path.name.split(".round")[1].split(".")[0])

def key_of(b):
    name = b["run_name"].split("/")[0]
    return name if name != "small_run" else "small_run@%d" % b["threads"]

# Per round: benchmark -> its repetitions. A round counts once, by the median of its
# repetitions, so every system has one figure per round.
zentrel_runs = []
for f in sorted(results.glob("zentrel.round*.json"), key=round_number):
    runs = {}
    for b in json.loads(f.read_text())["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(key_of(b), []).append(b)
    zentrel_runs.append(runs)

def rate(runs, key):
    return statistics.median(b["items_per_second"] for b in runs[key]) if runs.get(key) else None

for runs in zentrel_runs:
    for w in PASSES:
        if rate(runs, w):
            add(w, "zentrel", 1e9 / rate(runs, w))
    if rate(runs, "small_run@1"):
        add("small_run_load", "zentrel", 1e6 / rate(runs, "small_run@1"))
    if rate(runs, "round_robin"):
        add("round_robin", "zentrel", 1e6 / rate(runs, "round_robin"))

for f in sorted(results.glob("*.round*.json")):
    w = f.name.split(".")[0]
    if w not in PASSES:
        continue
    for r in json.loads(f.read_text())["results"]:
        for t in r["times"]:
            add(w, r["command"], t * 1e9 / PASSES[w])
tsv = results / "inproc.tsv"
for line in tsv.read_text().splitlines() if tsv.exists() else []:
    w, s, _round, t = line.split("\t")
    if t:
        add(w, s, int(t) / 1e3 / 100_000 if w in WHOLE_RUNS else int(t) / 1_000_000)

def cell(value):
    if value is None:
        return "-"
    return "%.3g" % value if value < 100 else "%.0f" % value

def table(title, pick):
    print()
    print(title)
    print()
    print("| workload | unit | " + " | ".join(SYSTEMS) + " |")
    print("|---" * (len(SYSTEMS) + 2) + "|")
    for row, unit in ROWS:
        cells = [cell(pick(samples[(row, s)]) if (row, s) in samples else None) for s in SYSTEMS]
        print("| %s | %s | %s |" % (LABEL.get(row, row), unit, " | ".join(cells)))
    print()
    print("Time relative to lua5.4 (lower is faster):")
    print()
    print("| workload | " + " | ".join(SYSTEMS) + " |")
    print("|---" * (len(SYSTEMS) + 1) + "|")
    for row, _unit in ROWS:
        base = pick(samples[(row, "lua5.4")])
        cells = ["%.2fx" % (pick(samples[(row, s)]) / base) if (row, s) in samples else "-"
                 for s in SYSTEMS]
        print("| %s | %s |" % (LABEL.get(row, row), " | ".join(cells)))

def versus(title, pick):
    def at(row, system):
        return pick(samples[(row, system)]) if (row, system) in samples else None
    print()
    print(title)
    print()
    print("| workload | unit | zentrel | lua5.4 | luajit-joff | zentrel/lua5.4 | "
          "zentrel/luajit-joff |")
    print("|---" * 7 + "|")
    for row, unit in ROWS:
        z, lua, joff = at(row, "zentrel"), at(row, "lua5.4"), at(row, "luajit-joff")
        ratio = lambda base: "%.2fx" % (z / base) if z is not None and base else "-"
        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            LABEL.get(row, row), unit, cell(z), cell(lua), cell(joff), ratio(lua), ratio(joff)))

rounds = len(zentrel_runs)
table("Median of %d rounds: time per iteration (whole-process times for the anchors' loops, "
      "start-up included; zentrel's loops are whole execute_zentrel_exx runs, parse included)"
      % rounds, statistics.median)
table("Fastest of the rounds (the steadier figure on a shared machine):", min)
versus("zentrel beside Lua 5.4 and LuaJIT's interpreter (luajit -joff), median of %d rounds "
       "(lower ratio: zentrel faster; small_run's zentrel figure is a kept script, "
       "round_robin's a script parsed on every run):" % rounds, statistics.median)
versus("The same, fastest of the rounds:", min)

print()
print("Targets (figures only, nothing fails):")
loops = [w for w in ("loop_int", "loop_real", "branchy", "strings", "if_body", "do_while",
                     "do_until", "kind_change", "kind_change_ifexp", "text_compare",
                     "nested_select")
         if samples.get((w, "zentrel")) and samples.get((w, "lua5.4"))]
for kind, pick in (("median", statistics.median), ("fastest", min)):
    def ratio(w, system):
        return pick(samples[(w, "zentrel")]) / pick(samples[(w, system)])
    parts = ["%s %.2fx%s" % (w, ratio(w, "lua5.4"), "" if ratio(w, "lua5.4") <= 0.7 else " (not met)")
             for w in loops]
    print("  %-7s zentrel/lua5.4 time, target at most 0.7x: %s" % (kind, ", ".join(parts)))
    parts = ["%s %.2fx" % (w, ratio(w, "luajit-joff")) for w in ("loop_int", "loop_real")
             if samples.get((w, "luajit-joff"))]
    print("  %-7s zentrel/luajit-joff time, target at most 1x: %s" % (kind, ", ".join(parts)))
    for w, target, what in (("small_run_load", 8, "kept script"),
                            ("round_robin", 2.5, "new script each run")):
        if samples.get((w, "zentrel")) and samples.get((w, "lua5.4")):
            print("  %-7s %s (%s): lua5.4 / zentrel = %.2fx faster  (target: at least %gx)"
                  % (kind, w, what, 1 / ratio(w, "lua5.4"), target))

print()
print("Kept runs that call a formula or use an object, against small_run in the same round:")
for w, what in (("formula_run", "a five-line calculation calling a formula of three lines"),
                ("object_run", "two properties and an element of an object read")):
    ratios = [rate(runs, "small_run@1") / rate(runs, w) for runs in zentrel_runs
              if rate(runs, w) and rate(runs, "small_run@1")]
    if not ratios:
        continue
    library = [statistics.median(b["library_heap_per_run"] for b in runs[w])
               for runs in zentrel_runs if runs.get(w)]
    print("  %-11s %.2fx small_run's time (median of the rounds; best %.2fx; target: at most "
          "3x), %s; library heap blocks per run %.2f (target: 0)"
          % (w, statistics.median(ratios), min(ratios), what, statistics.median(library)))

print()
print("Whole runs of small_run on one thread and on all %d cores (own host objects per thread):"
      % cores)
ratios, ones, alls = [], [], []
for i, runs in enumerate(zentrel_runs, 1):
    one_rate = rate(runs, "small_run@1")
    all_rate = rate(runs, "small_run@%d" % cores)
    if not one_rate or not all_rate:
        continue
    ones.append(one_rate)
    alls.append(all_rate)
    ratios.append(all_rate / (cores * one_rate))
    print("  round %d: one thread %8.0f runs/s, %d threads %9.0f runs/s, ratio %.2f"
          % (i, one_rate, cores, all_rate, ratios[-1]))
if ratios:
    print("  median: one thread %.0f runs/s, all cores %.0f runs/s, all-cores / (cores x "
          "one-thread) = %.2f (median of the rounds' ratios; target: 8 threads at least 6x one, 0.75)"
          % (statistics.median(ones), statistics.median(alls), statistics.median(ratios)))
    print("  best:   one thread %.0f runs/s, all cores %.0f runs/s, ratio of the bests %.2f"
          % (max(ones), max(alls), max(alls) / (cores * max(ones))))
eights = [rate(runs, "small_run@8") / rate(runs, "small_run@1") for runs in zentrel_runs
          if rate(runs, "small_run@8") and rate(runs, "small_run@1")]
if eights:
    print("  8 threads: %.2fx one thread's runs/s (median of the rounds; target: at least 6x), "
          "best %.2fx" % (statistics.median(eights), max(eights)))

def process_rate(path):
    try:
        data = json.loads(path.read_text())
    except (OSError, ValueError):
        return None
    found = [b["items_per_second"] for b in data.get("benchmarks", [])
             if b.get("run_type") == "iteration"]
    return found[0] if found else None

separate = []
for alone in sorted(results.glob("processes.round*.alone.json"), key=round_number):
    r = round_number(alone)
    base = process_rate(alone)
    each = [process_rate(results / ("processes.round%d.%d.json" % (r, j)))
            for j in range(1, cores + 1)]
    if base and all(each):
        separate.append(sum(each) / (cores * base))
if separate:
    print("  zentrel as one process per core (nothing shared), against one process alone: "
          "%.2f (median of %d rounds)" % (statistics.median(separate), len(separate)))
scaling = {}
ms = results / "machine_scaling.tsv"
for line in ms.read_text().splitlines() if ms.exists() else []:
    r, n, t = line.split("\t")
    if t:
        scaling.setdefault(r, {}).setdefault(int(n), []).append(int(t))
machine = []
for r, by in scaling.items():
    if 1 in by and cores in by and len(by[cores]) == cores:
        # Throughput of all processes together against cores times one alone.
        machine.append(sum(by[1][0] / t for t in by[cores]) / cores)
if machine:
    print("  Lua 5.4 small_run_load as one process per core, against one process alone: "
          "%.2f (median of %d rounds)" % (statistics.median(machine), len(machine)))

print()
print("Heap allocations (counted in the benchmark binary: malloc family and operator new):")
first = zentrel_runs[0] if zentrel_runs else {}
for w in PASSES:
    for b in first.get(w, [])[:1]:
        print("  %-9s %.2g per pass (operator new %.2g); per run %d, with 1 pass %d; "
              "each pass beyond the first adds %.3g"
              % (w, b["heap_per_pass"], b["new_per_pass"], b["heap_per_run"],
                 b["heap_per_run_1pass"], b["extra_heap_per_pass"]))
for key in ("small_run@1", "small_run@%d" % cores):
    for b in first.get(key, [])[:1]:
        print("  %-9s %.3g per run (%s)" % ("small_run", b["heap_per_run"],
              key.replace("small_run@", "threads: ")))
for b in first.get("round_robin", [])[:1]:
    print("  round_robin %.3g per run (a new script each run)" % b["heap_per_run"])

# Growth: time of parse and bind at n, 2n and 4n for each shape; 4n / n is about 4 for work
# linear in the size and 16 for quadratic work.
growth = results / "growth.json"
if growth.exists():
    times, errors, sizes = {}, {}, {}
    for b in json.loads(growth.read_text())["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        _, shape, n = b["run_name"].split("/")[:3]
        sizes.setdefault(shape, set()).add(int(n))
        if b.get("error_occurred"):
            errors[shape] = b.get("error_message", "error")
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times.setdefault((shape, int(n)), []).append(b["real_time"] * scale)
    print()
    print("Growth of parse and bind (parseScript) with the script's size, and of the build a "
          "statement at a time (+statementwise: parse, bind and compile): time at n, "
          "2n and 4n (median of the repetitions), ratios for median and fastest; about 2 and 4 "
          "is linear:")
    print()
    print("| shape | n | ms at n | ms at 2n | ms at 4n | 2n/n | 4n/n | 4n/n fastest |")
    print("|---" * 8 + "|")
    for shape, ns in sorted(sizes.items()):
        n1, n2, n4 = sorted(ns)
        if shape in errors:
            print("| %s | %d | %s | | | | | |" % (shape, n1, errors[shape]))
            continue
        med = [statistics.median(times[(shape, n)]) for n in (n1, n2, n4)]
        best = [min(times[(shape, n)]) for n in (n1, n2, n4)]
        print("| %s | %d | %.3g | %.3g | %.3g | %.2f | %.2f | %.2f |" % (
            shape, n1, med[0], med[1], med[2], med[1] / med[0], med[2] / med[0],
            best[2] / best[0]))

# Peak resident memory of parsing the compile workload, each figure from a fresh process.
rss = results / "rss.tsv"
if rss.exists():
    peaks, before = {}, {}
    for line in rss.read_text().splitlines():
        mode, _run, figures = line.split("\t")
        words = figures.split()
        peaks.setdefault(mode, []).append(int(words[1]))
        if len(words) >= 4:
            before.setdefault(mode, []).append(int(words[3]))
    peak = {m: min(v) for m, v in peaks.items()}
    print()
    print("Peak resident memory of parsing the compile workload (100,000 lines, 2,489,000 bytes), "
          "whole fresh process (getrusage ru_maxrss, smallest of %d):" % len(peaks["zentrel"]))
    print("  zentrel_bench_rss zentrel (parse, bind, compile; all kept):  %6.1f MiB"
          % (peak["zentrel"] / 1024))
    print("  zentrel_bench_rss lua (Lua 5.4 load of the same text):        %6.1f MiB"
          % (peak["lua"] / 1024))
    print("  zentrel_bench_rss none (the text made, no parse):             %6.1f MiB"
          % (peak["none"] / 1024))
    print("  ratio zentrel / Lua 5.4 load, whole process: %.2fx" % (peak["zentrel"] / peak["lua"]))
    grown = {m: min(p - b for p, b in zip(peaks[m], before[m])) for m in ("zentrel", "lua")}
    if grown["lua"] > 0:
        print("  ratio of what the parse adds to the peak (%.1f MiB against %.1f MiB): %.2fx"
              % (grown["zentrel"] / 1024, grown["lua"] / 1024, grown["zentrel"] / grown["lua"]))
    for m in ("lua5.4 compile.lua", "luajit -joff compile.lua"):
        if m in peak:
            print("  %s as a whole process (text made in Lua, then load): %.1f MiB"
                  % (m, peak[m] / 1024))
PY
