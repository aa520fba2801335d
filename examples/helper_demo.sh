#!/usr/bin/env bash
# examples/helper_demo.sh [BUILD_DIR [SCRIPT]]: runs a renderer process of the
# helper over SCRIPT (examples/helper_renderer.json) and prints its
# performance table, one row for every run: its time, or what it threw.
# Exits 1 when a run threw or gave no time.
# Set HELPER_DEMO_TRANSCRIPT=1 to see every line the process wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
script=${2:-$root/examples/helper_renderer.json}
helper="$build/Brindle.app/Contents/Frameworks/Brindle Helper.app/Contents/MacOS/Brindle Helper"

if [ ! -x "$helper" ]; then
  echo "helper_demo: no helper at $helper (build first: scripts/build build)" >&2
  exit 1
fi

transcript=$("$helper" --type=renderer --renderer-script="$script")
if [ "${HELPER_DEMO_TRANSCRIPT:-0}" = 1 ]; then
  printf '%s\n' "$transcript"
fi

# A run's line: {"call":"RunPerfTest","args":[NAME],...} with
# "type":"int","returned":MS, or "threw":TEXT.
failed=0
printf '%-32s %8s\n' "performance test" "ms"
while IFS= read -r line; do
  case $line in
    '{"call":"RunPerfTest",'*) ;;
    *) continue ;;
  esac
  name=$(sed -n 's/^{"call":"RunPerfTest","args":\["\([^"]*\)"\].*$/\1/p' <<<"$line")
  ms=$(sed -n 's/^.*,"type":"int","returned":\(-\{0,1\}[0-9]*\)}$/\1/p' <<<"$line")
  if [ -n "$ms" ]; then
    printf '%-32s %8s\n' "$name" "$ms"
    continue
  fi
  threw=$(sed -n 's/^.*,"threw":"\(.*\)"}$/\1/p' <<<"$line")
  printf '%-32s %8s  %s\n' "${name:-?}" "error" "${threw:-no time in $line}"
  failed=$((failed + 1))
done <<<"$transcript"

grep -q '^{"live_objects":0}$' <<<"$transcript" ||
  { echo "helper_demo: framework objects were left alive" >&2; exit 1; }
if [ "$failed" -gt 0 ]; then
  echo "helper_demo: $failed performance test run(s) failed" >&2
  exit 1
fi
