#!/usr/bin/env bash
# Builds and runs every test: the threaded engine tests under ThreadSanitizer,
# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (its
# longest test starting first, beside the rest), each fuzz target briefly on
# its corpus, and, beside all of these, the whole suite again in the release
# tree, the optimised build users run (tools/release-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
export CCACHE_BASEDIR="$PWD"
# The test programs are compiled against precompiled headers.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"

# Each phase ends with a line of the processor time its commands took (user
# and system, of every process waited for since the last such line: the
# gallery's test and the release tree, run beside the others, count in the
# phase during which they end, when the shell takes their status).
source tools/processor-time.sh
phase() { processor_time_line "test.sh phase: $1"; }

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the fuzz targets, build in one clang tree (tools/asan-tree.sh): the product
# compiles once for both. The thread sanitizer's tree below compiles with
# gcc, so both compilers build the code.
tools/asan-tree.sh
phase "install and configure the sanitizer tree"

# The release tree builds and runs its tests in the background at a lower
# priority from here on, filling the processors the sanitizer trees leave
# idle (while they configure and link, and the gallery's test runs alone).
# It runs in a session of its own, so that a failure here ends its builds
# and tests too; its output, with the processor time of each of its steps,
# is shown at the end.
release_log=$(mktemp)
setsid nice -n 5 tools/release-tests.sh "$jobs" >"$release_log" 2>&1 &
release_pid=$!
stop_release() {
  kill -- "-$release_pid" 2>/dev/null || true
  rm -f "$release_log"
}
trap stop_release EXIT
# The output modes gallery runs longest of all the tests (every mode's
# thumbnail through the host, some five minutes under the sanitizers), one
# process on one processor: it starts as soon as its programs are built and
# runs beside the rest of the build and the other tests, instead of last.
gallery='^GalleryCommandLine\.OutputModesPageNamesTheThumbnailsItWrote$'
cmake --build build-asan-fuzz -j "$jobs" --target test_shell vornesk vornesk_plugin
phase "compile the gallery's programs (AddressSanitizer)"
# ctest starts the tests it knows to take longest first, from the times it
# keeps of the tree's last run: a fresh tree takes them from
# tests/test-costs.txt (each suite's process, and the tests that take long
# enough to run alone), so that no long test is left to run alone at the end.
costs=build-asan-fuzz/Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/test-costs.txt "$costs"
fi
gallery_log=build-asan-fuzz/gallery-test.log
# ctest runs as many tests at once as there are processors, and each test's
# renders would start a worker for every processor too: under the sanitizers
# the main thread hands out work slowly, and the extra workers only wait for
# it (a render test took two and a half times the processor time with eight
# workers as with two, in the same wall time). Two workers a test still run
# every threaded road; the tests that need another count set their own, and
# the thread sanitizer's tests below keep the machine's.
export VORNESK_ACTIVE_PROCESSORS=2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan-fuzz --output-on-failure -R "$gallery" >"$gallery_log" 2>&1 &
gallery_pid=$!
trap 'kill "$gallery_pid" 2>/dev/null || true; stop_release' EXIT

# Test suites whose names start with "Engine" exercise threads: they also run
# under ThreadSanitizer, parameterised ones too ("AllDocuments/EnginePluginRun.*"):
# that tree compiles only the test files that define them.
# The sanitizer trees keep line tables only (-g1): their reports still name
# file and line, and the trees compile in two thirds of the time; their
# libraries compile against precompiled standard headers (VORNESK_PCH), and
# the libraries', the host's and the tests' files in batches (VORNESK_UNITY:
# half the compile).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVORNESK_SANITIZE=thread -DVORNESK_BENCH=OFF -DVORNESK_TEST_CXX_FLAGS=-Og \
  -DVORNESK_TEST_SUITES=Engine -DVORNESK_PCH=ON -DVORNESK_UNITY=ON >/dev/null
phase "configure the thread sanitizer's tree"
tsan_targets=()
for target in test_engine test_shell test_platform test_pyramid test_projections test_render; do
  if cmake --build build-tsan --target help | grep -q "^$target:"; then tsan_targets+=("$target"); fi
done
if ((${#tsan_targets[@]})); then
  cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
  phase "compile the thread sanitizer's tree"
  env -u VORNESK_ACTIVE_PROCESSORS TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --output-on-failure -R '(^|/)Engine'
  phase "run the thread sanitizer's tests"
fi

# The rest of the sanitizer tree, then its tests.
fuzz_targets=(settings_file_fuzz descriptor_fuzz plugin_jpeg_fuzz jpeg_metadata_fuzz html_text_fuzz host_pictures_fuzz)
cmake --build build-asan-fuzz -j "$jobs" --target vornesk_tests "${fuzz_targets[@]}"
phase "compile the rest of the sanitizer tree"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan-fuzz -j "$jobs" --output-on-failure -E "$gallery"
phase "run the sanitizer tree's tests but the gallery"
if ! wait "$gallery_pid"; then
  cat "$gallery_log"
  exit 1
fi
trap stop_release EXIT
cat "$gallery_log"
phase "run the gallery's test"

# Each fuzz target (fuzz/) for a few seconds from its corpus, the inputs of
# every fault found so far among it: a reader that regresses fails here. The
# seed is fixed, so the run tries the same inputs each time.
FUZZ_JOBS=1 FUZZ_SEED=1 tools/fuzz.sh 5 "${fuzz_targets[@]}"
phase "run the fuzz targets"

release_status=0
wait "$release_pid" || release_status=$?
trap - EXIT
cat "$release_log"
rm -f "$release_log"
phase "wait for the release tree"
rm -f "$processor_time_file"
if ((release_status)); then
  echo "tools/release-tests.sh failed (exit $release_status)"
  exit 1
fi
