#!/usr/bin/env bash
# examples/helper_demo.sh [BUILD_DIR]: runs a renderer process of the helper
# over examples/helper_renderer.json and prints its performance table.
# Set HELPER_DEMO_TRANSCRIPT=1 to see every line the process wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
helper="$build/Brindle.app/Contents/Frameworks/Brindle Helper.app/Contents/MacOS/Brindle Helper"
script="$root/examples/helper_renderer.json"

if [ ! -x "$helper" ]; then
  echo "helper_demo: no helper at $helper (build first: scripts/build build)" >&2
  exit 1
fi

transcript=$("$helper" --type=renderer --renderer-script="$script")
if [ "${HELPER_DEMO_TRANSCRIPT:-0}" = 1 ]; then
  printf '%s\n' "$transcript"
fi

printf '%-32s %8s\n' "performance test" "ms"
printf '%s\n' "$transcript" | sed -n \
  's/^{"call":"RunPerfTest","args":\["\([A-Za-z0-9]*\)"\],"type":"int","returned":\(-\{0,1\}[0-9]*\)}$/\1 \2/p' |
  while read -r name ms; do
    printf '%-32s %8s\n' "$name" "$ms"
  done
printf '%s\n' "$transcript" | grep -q '^{"live_objects":0}$' ||
  { echo "helper_demo: framework objects were left alive" >&2; exit 1; }
