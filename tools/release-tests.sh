#!/usr/bin/env bash
# Builds the release tree as tools/run-sample.sh configures it (the README's
# build: optimised, and across the libraries at link time) and runs every
# test in it: faults that only the optimiser brings out (inlining across the
# libraries, vectorised loops) show there and nowhere else. The suites link
# into one test program, since each program's link optimises the whole
# product again. Prints the processor time of each step (user and system,
# of every process it waited for) as tools/test.sh prints its phases'.
#   tools/release-tests.sh [JOBS]   (default: the machine's processors)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
export CCACHE_BASEDIR="$PWD"
source tools/processor-time.sh
trap 'rm -f "$processor_time_file"' EXIT
step() { processor_time_line "test.sh release tree: $1"; }

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNESK_BENCH=ON \
  -DVORNESK_ONE_TEST_PROGRAM=ON -DVORNESK_TEST_UNITY=ON >/dev/null
# The build's warnings are the compilers' at link time: only a failed
# build's end is shown. The benchmarks are compiled, not linked or run
# (bench_objects), so that they keep compiling.
if ! cmake --build build-release -j "$jobs" --target vornesk_tests bench_objects >build-release/build.log 2>&1; then
  tail -n 100 build-release/build.log
  exit 1
fi
step "configure and compile"
# A fresh tree starts the tests known to take long first (as tools/test.sh
# does in the sanitizer tree).
costs=build-release/Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/test-costs.txt "$costs"
fi
VORNESK_ACTIVE_PROCESSORS=${VORNESK_ACTIVE_PROCESSORS:-2} ctest --test-dir build-release -j "$jobs" --output-on-failure
step "run the tests"
