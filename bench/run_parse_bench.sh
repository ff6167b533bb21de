#!/usr/bin/env bash
# Builds the release preset and runs the parse benchmark, then summarises the JSON results:
# throughput of the front end and of Lua's compiler on the same text, their ratio, and the
# per-line rate with few and with many distinct names.
# Extra arguments go to the benchmark binary (e.g. --benchmark_repetitions=15).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset release
cmake --build --preset release --target zentrel_bench_parse

binary="build/release/bench/zentrel_bench_parse"
json="build/release/bench/parse_bench.json"

echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Several repetitions, interleaved at random between the benchmarks: a burst of load on a
# shared machine then falls on all of them alike instead of skewing the ratio, and the median
# of the repetitions sits it out.
"$binary" \
  --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" \
  --benchmark_out_format=json \
  "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$json" <<'PY'
import json
import sys

with open(sys.argv[1]) as f:
    data = json.load(f)

# aggregate name -> benchmark name -> record; plain runs (no repetitions) count as both.
stats = {"median": {}, "max": {}}
for b in data["benchmarks"]:
    name = b.get("run_name", b["name"])
    kind = b.get("aggregate_name") if b.get("run_type") == "aggregate" else None
    if kind in stats:
        stats[kind][name] = b
    elif kind is None:
        for table in stats.values():
            table.setdefault(name, b)

def rate(kind, name, counter):
    return stats[kind][name][counter]

def row(label, name):
    med_mb = rate("median", name, "bytes_per_second") / 1e6
    best_mb = rate("max", name, "bytes_per_second") / 1e6
    med_lines = rate("median", name, "lines_per_second")
    best_lines = rate("max", name, "lines_per_second")
    print(f"  {label:20s} {med_mb:7.2f} MB/s ({best_mb:7.2f})  "
          f"{med_lines / 1e6:6.3f} M lines/s ({best_lines / 1e6:6.3f})  "
          f"{1e9 / med_lines:6.1f} ns/line")

print()
print("summary: median of the repetitions (best in brackets); MB = 10^6 bytes")
row("zentrel parse+bind", "BM_ZentrelParse")
row("zentrel +compile", "BM_ZentrelParseCompile")
row("Lua 5.4 compile", "BM_LuaCompile")
for kind, label in (("median", "median"), ("max", "best")):
    z = rate(kind, "BM_ZentrelParse", "bytes_per_second")
    zc = rate(kind, "BM_ZentrelParseCompile", "bytes_per_second")
    lua = rate(kind, "BM_LuaCompile", "bytes_per_second")
    print(f"  ratio zentrel/Lua ({label}): parse+bind {z / lua:5.2f}x faster, "
          f"parse+bind+compile {zc / lua:5.2f}x faster   (target: at least 2x, time 0.5x)")
row("10 names", "BM_ZentrelParseNames/10")
row("10,000 names", "BM_ZentrelParseNames/10000")
for kind, label in (("median", "median"), ("max", "best")):
    few = rate(kind, "BM_ZentrelParseNames/10", "lines_per_second")
    many = rate(kind, "BM_ZentrelParseNames/10000", "lines_per_second")
    print(f"  time per line, 10,000 names / 10 names ({label}): {few / many:5.2f}x   (flat: 1x)")
PY
