#!/usr/bin/env bash
# Builds the product with GCC as the README builds it (optimised across the
# libraries at link time) and with every optimiser dump the check reads, and
# lists the float roundings GCC's vectorisers lost (tools/float_rounding_check.py
# says how they are lost and found). For a person to run after changing
# arithmetic that narrows doubles to floats: a lost rounding moves a few
# pixels of a few modes away from what clang's build draws.
# Usage: tools/float-rounding-check.sh [--tests] [--no-lto] [JOBS]
#   --tests   also the test program (every suite linked into one, as the
#             release tests link it), with the generators
#   --no-lto  each file optimised on its own, as the development trees are
# The tree is build-float-check (build-float-check-nolto with --no-lto).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF ipo=ON jobs=$(nproc)
for a in "$@"; do
  case "$a" in
    --tests) tests=ON ;;
    --no-lto) ipo=OFF ;;
    *) jobs="$a" ;;
  esac
done
tree=build-float-check
[ "$ipo" = ON ] || tree=build-float-check-nolto
export CCACHE_BASEDIR="$PWD"
dumps="-fdump-tree-vect-lineno -fdump-tree-slp1-lineno -fdump-tree-slp2-lineno -fdump-tree-optimized-lineno"
if [ "$ipo" = ON ]; then
  # The vectorisers run as the program links.
  flags=(-DCMAKE_EXE_LINKER_FLAGS="$dumps" -DCMAKE_SHARED_LINKER_FLAGS="$dumps" -DCMAKE_MODULE_LINKER_FLAGS="$dumps")
else
  flags=(-DCMAKE_CXX_FLAGS="$dumps")
fi
CXX=g++ CC=gcc cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNESK_IPO="$ipo" -DVORNESK_BENCH=OFF \
  -DVORNESK_TESTS="$tests" "${flags[@]}" >/dev/null
[ "$tests" = OFF ] || cmake "$tree" -DVORNESK_ONE_TEST_PROGRAM=ON -DVORNESK_TEST_UNITY=ON >/dev/null
if [ "$ipo" = ON ]; then
  # Every program links again, so that each writes its dumps afresh.
  find "$tree" -path "$tree/CMakeFiles" -prune -o -type f \( -name '*.ltrans*' -o -perm -u+x \) -print0 |
    xargs -0 rm -f
else
  # A file the cache would serve writes no dumps.
  export CCACHE_DISABLE=1
fi
targets=(vornesk vornesk_plugin)
[ "$tests" = OFF ] || targets+=(vornesk_tests)
if ! nice cmake --build "$tree" -j "$jobs" --target "${targets[@]}" >"$tree/build.log" 2>&1; then
  tail -n 50 "$tree/build.log"
  exit 1
fi
python3 tools/float_rounding_check.py "$tree"
