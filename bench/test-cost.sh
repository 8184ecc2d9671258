#!/usr/bin/env bash
# What the test command costs on a fresh machine: clones the repository's
# committed HEAD into a new folder (no build trees, no cache of ours), runs
# tools/test.sh there under /usr/bin/time, and prints its wall time, its
# processor time (user and system, every process) and its peak memory, the
# processor time of each of its phases (and of the release tree's steps,
# which run beside them), then the ten slowest tests of the three trees as
# ctest timed them.
#
#   bench/test-cost.sh [CORES]
#
# CORES, when given, pins the whole run to that many processors
# (taskset -c 0..CORES-1), as on a smaller CI machine: the test command
# then also builds and runs that many jobs at a time. ccache is switched
# off, so a second run costs what the first did. VORNESK_TEST_COST_KEEP=DIR
# keeps the clone, its build trees and the log in DIR (a new folder) instead
# of deleting them, so that the compile and test times can be read after.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cores=${1:-}
if [ -n "${VORNESK_TEST_COST_KEEP:-}" ]; then
  work=$VORNESK_TEST_COST_KEEP
  mkdir "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/vornesk-test-cost.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
git clone -q "$here" "$work/clone"

pin=()
if [ -n "$cores" ]; then
  pin=(taskset -c "0-$((cores - 1))")
fi
echo "fresh clone of $(git -C "$here" rev-parse --short HEAD) in $work/clone${cores:+, pinned to $cores cores}"
status=0
CCACHE_DISABLE=1 "${pin[@]}" /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
  "$work/clone/tools/test.sh" >"$work/log" 2>&1 || status=$?
# The figures are the last line: a failed run has "Command exited with
# non-zero status N" above them.
read -r wall user sys peak < <(tail -n 1 "$work/time")
if ((status)); then
  echo "tools/test.sh failed (exit $status); its last lines:"
  tail -20 "$work/log"
fi
awk -v w="$wall" -v u="$user" -v s="$sys" -v m="$peak" 'BEGIN {
  printf "wall %d min %02d s, processor %d s (%.1f min: user %d s, system %d s), peak %d MB\n",
         w / 60, w % 60, u + s, (u + s) / 60, u, s, m / 1024 }'
echo "processor time by phase:"
sed -n 's/^test.sh phase: /  /p; s/^test.sh \(release tree: \)/    \1/p' "$work/log"
echo "ten slowest tests (seconds, tree):"
for tree in build-tsan build-asan-fuzz build-release; do
  costs="$work/clone/$tree/Testing/Temporary/CTestCostData.txt"
  [ -f "$costs" ] || continue
  awk -v tree="$tree" 'NF == 3 { printf "%10.1f  %s  %s\n", $3, tree, $1 }' "$costs"
done | sort -rn | sed -n 1,10p  # sed reads to the end: head would end sort with SIGPIPE under pipefail
exit "$status"
