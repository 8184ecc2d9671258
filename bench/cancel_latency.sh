#!/usr/bin/env bash
# How the host keeps its word when it is stopped: each long job a user may
# give up on is sent SIGINT (Ctrl-C) and SIGTERM at several moments, from
# the first instant of the run to its last, and each stop must end the run
# within a second, with the right exit status (130 "cancelled", 143
# "stopped by SIGTERM", or 0 when its files were already in place) and the
# files the job would replace either old byte for byte or all new, with no
# temporary left. The jobs: a 20000 x 10000 picture drawn as a Mollweide
# map to PSD, PNG, JPEG and TIFF; a 16-bit TIFF resized to 20000 x 10000;
# the cube map's faces at 8000; an OBJ set with an 8000-pixel texture; the
# output modes gallery; and an OBJ set whose folder another program holds
# locked (flock) through the run ("locked"), which must end at a stop while
# it waits for the lock. Each job first runs whole, for its length and its
# files; the stop then comes at each of the DELAYS, "sync" meaning the
# moment the run syncs a written file to the disk (a thread of it in fsync,
# fdatasync or sync_file_range), "end" a fifth
# of a second before the whole run's end (for "locked", a second after it,
# while the run waits for the lock), or, where the run ended first (its
# length varies with the machine's load), earlier: by 3 % of the whole run,
# and at least to a little before the end of the run that ended first,
# until the signal lands (the table gives the seconds before the whole
# run's end). This is a benchmark, not a test:
# the figures depend on the machine's load. The goal is every line "ok"
# on two processors (the default: CORES=2,3 and --threads 2).
# Usage: bench/cancel_latency.sh [BUILD_DIR]   (default: build)
# Environment: DELAYS (seconds, "sync" or "end", default "0.05 0.3 1 5
# sync end"), SIGNALS (default "INT TERM"), JOBS (default "psd png jpeg
# tiff tiff16 cube obj gallery locked"), CORES (taskset's list, default "2,3"; empty for
# all), THREADS (default 2), DATA (a folder for the large pictures, made
# there once and kept; default a temporary folder).
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
[[ -x "$build/vornesk" ]] || { echo "no $build/vornesk: build the host first" >&2; exit 1; }
work=$(mktemp -d /tmp/vornesk-cancel-XXXXXX)
trap 'rm -rf "$work"' EXIT
data=${DATA:-$work/data}
mkdir -p "$data"
earth="$here/samples/earth-2048x1024.jpg"
# The large pictures, made by the host itself from the sample (and a 16-bit
# copy by ImageMagick, where it is installed).
make_picture() {
    [[ -s "$data/$1" ]] || "$build/vornesk" "$earth" -o "$data/$1" --output-mode equirectangular --size "$2" --quiet
}
make_picture earth-20000x10000.jpg 20000x10000 || exit 1
make_picture earth-8192x4096.jpg 8192x4096 || exit 1
if [[ ! -s "$data/earth16-8192x4096.tif" ]] && command -v convert >/dev/null; then
    convert "$data/earth-8192x4096.jpg" -depth 16 -compress zip "$data/earth16-8192x4096.tif"
fi

DELAYS=${DELAYS:-0.05 0.3 1 5 sync end} SIGNALS=${SIGNALS:-INT TERM} \
JOBS=${JOBS:-psd png jpeg tiff tiff16 cube obj gallery locked} CORES=${CORES-2,3} THREADS=${THREADS:-2} \
    python3 - "$build/vornesk" "$data" "$earth" "$work" <<'PY'
import fcntl, os, shutil, signal, subprocess, sys, time

host, data, earth, work = sys.argv[1:5]
big = f"{data}/earth-20000x10000.jpg"
mid = f"{data}/earth-8192x4096.jpg"
deep = f"{data}/earth16-8192x4096.tif"
# Each job: its arguments, with OUT for its folder.
jobs = {
    "psd": [big, "-o", "OUT/r.psd", "--output-mode", "Mollweide"],
    "png": [big, "-o", "OUT/r.png", "--output-mode", "Mollweide"],
    "jpeg": [big, "-o", "OUT/r.jpg", "--output-mode", "Mollweide"],
    "tiff": [big, "-o", "OUT/r.tif", "--output-mode", "Mollweide"],
    "tiff16": [deep, "-o", "OUT/r.tif", "--size", "20000x10000"],
    "cube": [mid, "-o", "OUT/Cube.psd", "--cube-faces", "8000"],
    "obj": [mid, "-o", "OUT/x.obj", "--output-mode", "26", "--export-pixels", "8000"],
    "gallery": [earth, "--gallery", "modes", "OUT/gallery"],
    "locked": [mid, "-o", "OUT/x.obj", "--output-mode", "26", "--export-pixels", "2000"],
}
# Jobs whose folder another program holds locked while they are stopped.
locked_jobs = {"locked"}
cores = os.environ["CORES"]
threads = os.environ["THREADS"]
wanted = {"INT": (130, "vornesk: cancelled\n"), "TERM": (143, "vornesk: stopped by SIGTERM\n")}


def default_signals():
    # Started as from a terminal: a background job of a script has SIGINT
    # ignored, which the host keeps.
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


def command(args, folder):
    line = [a.replace("OUT", folder) for a in args] + ["--threads", threads, "--quiet"]
    return (["taskset", "-c", cores] if cores else []) + [host] + line


def files(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            found[os.path.relpath(path, folder)] = open(path, "rb").read()
    return found


# The system calls that sync a file (x86-64 numbers): fsync, fdatasync, sync_file_range.
SYNC_CALLS = {"74", "75", "277"}


def syncing(pid):
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/syscall") as f:
                if f.read().split(" ", 1)[0] in SYNC_CALLS:
                    return True
    except OSError:
        pass
    return False


def fresh(folder, old):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, content in old.items():
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)


print(f"{'job':8} {'signal':6} {'at':>6} {'seconds':>8} {'status':>6}  verdict")
failures = 0
support = f"{work}/support"
os.makedirs(support, exist_ok=True)
env = dict(os.environ, VORNESK_SUPPORT_DIR=support)
for job in os.environ["JOBS"].split():
    args = jobs[job]
    if not os.path.exists(args[0]):
        print(f"{job:8} (no {args[0]})")
        continue
    folder = f"{work}/{job}"
    fresh(folder, {})
    start = time.monotonic()
    whole = subprocess.run(command(args, folder), env=env, stderr=subprocess.PIPE)
    length = time.monotonic() - start
    made = files(folder)
    if whole.returncode != 0 or not made:
        print(f"{job:8} the whole run failed ({whole.returncode}): {whole.stderr.decode().strip()}")
        failures += 1
        continue
    print(f"{job:8} whole run {length:.2f} s, {len(made)} file(s)")
    old = {name: f"old {name}\n".encode() for name in made}
    locked = job in locked_jobs
    for sig in os.environ["SIGNALS"].split():
        for at in os.environ["DELAYS"].split():
            sync = at == "sync"
            delay = (length + 1.0 if locked else max(0.0, length - 0.2)) if at == "end" else 0.0 if sync else float(at)
            for attempt in range(6):
                fresh(folder, old)
                holder = None
                if locked:
                    holder = os.open(folder, os.O_RDONLY)
                    fcntl.flock(holder, fcntl.LOCK_EX)
                p = subprocess.Popen(command(args, folder), env=env, stderr=subprocess.PIPE, preexec_fn=default_signals)
                started = time.monotonic()
                # Waits out the delay (or for the sync), noting when the run
                # ended if it ended first.
                # A sync not seen within the whole run's length and a second
                # (a small file's is soon over) leaves the stop to then.
                waited = lambda: time.monotonic() - started
                while p.poll() is None and (not syncing(p.pid) and waited() < length + 1.0 if sync else waited() < delay):
                    time.sleep(0.002 if sync else 0.01)
                sent = time.monotonic()
                ended_first = p.poll() is not None
                ran = sent - started
                if not ended_first:
                    p.send_signal(getattr(signal, "SIG" + sig))
                said = p.stderr.read().decode()
                status = p.wait()
                seconds = time.monotonic() - sent
                if holder is not None:
                    os.close(holder)
                if not (ended_first and at == "end") or locked:
                    break
                # This run was quicker than the whole one (the machine's load
                # varies): the next signal comes a little before this run's end.
                delay = max(0.0, min(delay - max(0.2, 0.03 * length), ran - 0.3 - 0.2 * attempt))
            if at == "end":
                at = f"+{delay - length:.1f}" if locked else f"-{length - delay:.1f}"
            elif sync:
                at = f"s{ran:.1f}"
            now = files(folder)
            left = [n for n in now if os.path.basename(n).startswith(".vornesk-")]
            code, line = wanted[sig]
            # The run's own last line (the plug-in may say other things
            # before it, such as a net's seams without glue tabs).
            last = said.splitlines()[-1] + "\n" if said else ""
            if left:
                verdict = "temporaries left: " + " ".join(left)
            elif status == 0 and not last.startswith("vornesk:") and all(now.get(n) not in (None, old[n]) for n in made):
                verdict = "ok (done)" if not ended_first else "ok (ended before the signal)"
            elif status == code and last == line and now == old:
                verdict = "ok (stopped)"
            elif status == -getattr(signal, "SIG" + sig) and not said and now == old:
                # Killed by the signal itself before the program could set up
                # its handlers (a busy machine may take that long to load it):
                # a shell reports the same status, and nothing was touched.
                verdict = "ok (ended before it started)"
            elif status == 0 or status == code:
                verdict = "files and status disagree"
            else:
                verdict = f"wrong status ({said.strip()})"
            if verdict.startswith("ok") and seconds > 1.0:
                verdict = "slow"
            failures += not verdict.startswith("ok")
            print(f"{job:8} {sig:6} {at:>6} {seconds:8.3f} {status:6}  {verdict}", flush=True)
print(f"{failures} stop(s) not kept")
PY
