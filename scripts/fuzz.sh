#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer and UBSan) and
# fuzzes each for a fixed time from a temporary copy of its seed corpus and regressions, so
# the repository is left as it was. A finding fails, with its input printed in base64 and hex
# and the fuzzer's report; the input belongs in fuzz/regressions/TARGET/ once its fault is fixed.
#   bash scripts/fuzz.sh [seconds per target] [target...]   (default: 60 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(parse run values catalogue)

bash scripts/setup-fuzz.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# AddressSanitizer's frames are large and a script's deepest nesting the parser accepts needs
# tens of megabytes of them: the fuzzer's thread gets the stack the sanitized build needs.
ulimit -s 1048576 2>/dev/null || echo "fuzz: the stack stays at $(ulimit -s) KB"
failed=0
for target in "${targets[@]}"; do
  dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/artifacts"
  find "fuzz/corpus/$target" "fuzz/regressions/$target" -type f ! -name '.*' -exec cp {} "$dir/corpus/" \;
  echo "fuzz: $target for $seconds s"
  if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -dict=fuzz/calc.dict -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
       "$dir/corpus" >"$dir/log" 2>&1; then
    failed=1
    echo "fuzz: $target found a fault"
    tail -n 80 "$dir/log"
    for input in "$dir"/artifacts/*; do
      [ -f "$input" ] || continue
      echo "fuzz: input $(basename "$input") ($(stat -c %s "$input") bytes), base64:"
      base64 "$input"
      od -A x -t x1z -v "$input" | head -n 64
    done
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$dir/log" |
    sed "s/^/fuzz: $target /" || true
done
exit $failed
