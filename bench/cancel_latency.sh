#!/usr/bin/env bash
# How long the host takes to end after a Ctrl-C (SIGINT) or a SIGTERM, for
# the long jobs a user may give up on: a large render, a 20000 x 10000 PSD,
# the cube map's faces at 8000, the OBJ set with a large texture, the output
# modes gallery, and a large render written as JPEG (a long signal delay
# lands in the encoding). Each job is started, left to run for each of the
# DELAYS (so that the signal lands in different phases: the render, the
# writer), then sent the signal; the time from the signal to the end of the
# process is printed, with the exit status and whether anything was left
# behind (a temporary, or a file of the cancelled export). The goal is 1 s
# on 8 cores for every line. This is a benchmark, not a test: the figures
# depend on the machine's load.
# Usage: bench/cancel_latency.sh [BUILD_DIR]   (default: build)
# Environment: DELAYS (seconds, default "1 4 8"), SIGNALS (default "INT TERM"),
# JOBS (default "render psd cube obj gallery jpeg").
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
delays=${DELAYS:-1 4 8}
signals=${SIGNALS:-INT TERM}
jobs=${JOBS:-render psd cube obj gallery jpeg}
[[ -x "$build/vornesk" ]] || { echo "no $build/vornesk: build the host first" >&2; exit 1; }
earth="$here/samples/earth-2048x1024.jpg"
work=$(mktemp -d /tmp/vornesk-cancel-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The arguments of a job, writing into folder $1.
job_args() {
    local dir=$1
    case $2 in
        render) echo "$earth -o $dir/big.png --size 24000x12000 --output-mode Mollweide" ;;
        psd) echo "$earth -o $dir/big.psd --size 20000x10000" ;;
        cube) echo "$earth -o $dir/Cube.psd --cube-faces 8000" ;;
        obj) echo "$earth -o $dir/globe.obj --output-mode icosahedron --export-pixels 12000" ;;
        gallery) echo "$earth --gallery modes $dir/gallery --size 512x256" ;;
        jpeg) echo "$earth -o $dir/big.jpg --size 16000x8000" ;;
    esac
}

now() { date +%s.%N; }

printf '%-8s %-5s %6s %10s %6s  %s\n' job signal after seconds status left
for job in $jobs; do
    for signal in $signals; do
        for delay in $delays; do
            dir="$work/$job-$signal-$delay"
            mkdir -p "$dir"
            # shellcheck disable=SC2046
            "$build/vornesk" $(job_args "$dir" "$job") --quiet 2>"$dir.err" &
            pid=$!
            sleep "$delay"
            if ! kill -0 "$pid" 2>/dev/null; then
                wait "$pid"
                printf '%-8s %-5s %6s %10s %6s  %s\n' "$job" "$signal" "$delay" "-" "$?" "(ended before the signal)"
                continue
            fi
            sent=$(now)
            kill -s "$signal" "$pid"
            wait "$pid"
            status=$?
            ended=$(now)
            left=$(find "$dir" -mindepth 1 -not -name gallery | wc -l)
            printf '%-8s %-5s %6s %10.3f %6s  %s\n' "$job" "$signal" "$delay" \
                "$(echo "$ended - $sent" | bc -l)" "$status" "$left file(s)"
            rm -rf "$dir"
        done
    done
done
