#!/usr/bin/env bash
# Peak memory of the vornesk host beside the estimate it decides on: an
# 8192 x 4096 picture rendered at full size and resized, a 12000 x 12000 PNG,
# two refusals, then a table of runs of every kind the estimate follows
# (16-bit and float pictures, grey and transparent ones, cube strips and
# crosses, maps of the picture's own size read in bands and written by
# rows, PSDs at the picture's own size from every depth), each with its peak (/usr/bin/time's maximum resident size), the
# estimate the refusal at --max-memory 1 states, and whether the estimate
# lies between the peak and 1.5 x peak + 32 MB.
# Usage: bench/host_memory.sh [BUILD_DIR]   (default: build)
# Environment: DATA (a folder for the large pictures, made there once and
# kept; default a temporary folder), THREADS (default: all processors).
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=${DATA:-$work/data}
mkdir -p "$data"
here=$(cd "$(dirname "$0")/.." && pwd)
earth="$here/samples/earth-2048x1024.jpg"
convert "$earth" -resize 8192x4096! -quality 92 "$work/big.jpg"
peak() {
  VORNESK_SUPPORT_DIR="$work" /usr/bin/time -v "$build/vornesk" "$work/big.jpg" -o "$work/out.png" --quiet "$@" \
    2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { printf "%.0f MB\n", $2 / 1024 }'
}
echo "8192 x 4096, full size:        $(peak)"
echo "8192 x 4096, --size 4096x2048: $(peak --size 4096x2048)"
# A 12000 x 12000 PNG renders within the memory estimated before it is read;
# runs estimated beyond --max-memory are refused before any work.
python3 - "$work/12k.png" <<'PY'
import struct, sys, zlib
w = h = 12000
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
c = zlib.compressobj(6)
row = bytes([0]) + bytes(range(256)) * (w * 3 // 256) + bytes(w * 3 % 256)
data = b''.join(c.compress(row) for _ in range(h)) + c.flush()
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                              chunk(b'IDAT', data) + chunk(b'IEND', b''))
PY
figures() {
  VORNESK_SUPPORT_DIR="$work" /usr/bin/time -f "%M %e" "$build/vornesk" "$@" --quiet 2>&1 >/dev/null |
    awk 'END { printf "%.0f MB, %.2f s", $1 / 1024, $2 }'
}
echo "12000 x 12000 PNG, full size:  $(figures "$work/12k.png" -o "$work/out.png")"
echo "--size 40000x40000 refused:    $(figures "$earth" -o "$work/o.png" --size 40000x40000 --max-memory 4G)"
echo "--export-pixels 30000 refused: $(figures "$earth" -o "$work/o.obj" --export-pixels 30000 --max-memory 4G)"

# The pictures of the table, made by the host from the sample (and by
# ImageMagick where the host cannot make them: 16-bit, grey and transparent).
make() { [[ -s "$data/$1" ]] || "$build/vornesk" "$earth" -o "$data/$1" --output-mode equirectangular --size "$2" --quiet; }
make earth-8192x4096.jpg 8192x4096
make earth-16000x8000.jpg 16000x8000
make earth-4096x2048.pfm 4096x2048
make strip-9216x1536.jpg 9216x1536
make cross-8192x6144.jpg 8192x6144
magick() { [[ -s "$data/$1" ]] || convert -limit memory 4GiB -limit map 8GiB "$data/earth-8192x4096.jpg" "${@:2}"; }
magick earth16-8192x4096.png -evaluate multiply 1.0001 "PNG48:$data/earth16-8192x4096.png"
magick earth16-8192x4096.tif -evaluate multiply 1.0001 -depth 16 -compress zip "$data/earth16-8192x4096.tif"
magick grey-8192x4096.png -colorspace gray "$data/grey-8192x4096.png"
magick rgba-8192x4096.png -alpha set -channel A -evaluate set 80% +channel "PNG32:$data/rgba-8192x4096.png"
magick ga-8192x4096.png -colorspace gray -alpha set -channel A -evaluate set 80% +channel \
    -define png:color-type=4 "$data/ga-8192x4096.png"
magick rgba16-8192x4096.tif -alpha set -channel A -evaluate set 80% +channel -depth 16 -compress zip \
    "$data/rgba16-8192x4096.tif"
magick float-8192x4096.tif -define quantum:format=floating-point -depth 32 -compress zip "$data/float-8192x4096.tif"
magick rgbafloat-8192x4096.tif -alpha set -channel A -evaluate set 80% +channel \
    -define quantum:format=floating-point -depth 32 -compress zip "$data/rgbafloat-8192x4096.tif"
echo
THREADS=${THREADS:-} python3 - "$build/vornesk" "$data" "$work" <<'PY'
import os, re, subprocess, sys
host, data, work = sys.argv[1:4]
runs = [
    ("16-bit PNG 8192x4096 -> Mollweide", ["earth16-8192x4096.png", "-o", "o.png", "--output-mode", "Mollweide"]),
    ("float PFM 4096x2048 -> Robinson", ["earth-4096x2048.pfm", "-o", "o.pfm", "--output-mode", "Robinson"]),
    ("JPEG 16000x8000 at its own size -> .jpg", ["earth-16000x8000.jpg", "-o", "o.jpg", "--output-mode", "Mollweide"]),
    ("grey PNG 8192x4096 -> Mollweide", ["grey-8192x4096.png", "-o", "o.png", "--output-mode", "Mollweide"]),
    ("6:1 cube strip 9216x1536 (33)", ["strip-9216x1536.jpg", "-o", "o.jpg", "--input-mode", "33"]),
    ("cube cross 8192x6144 (27)", ["cross-8192x6144.jpg", "-o", "o.png", "--input-mode", "27"]),
    ("RGBA PNG 8192x4096 -> Mollweide", ["rgba-8192x4096.png", "-o", "o.png", "--output-mode", "Mollweide"]),
    ("grey+alpha PNG 8192x4096 -> Mollweide .tif", ["ga-8192x4096.png", "-o", "o.tif", "--output-mode", "Mollweide"]),
    ("16-bit TIFF 8192x4096 -> Mollweide", ["earth16-8192x4096.tif", "-o", "o.tif", "--output-mode", "Mollweide"]),
    ("16-bit TIFF --size 20000x10000", ["earth16-8192x4096.tif", "-o", "o.tif", "--size", "20000x10000"]),
    # A PSD of the result at the picture's own size.
    ("JPEG 8192x4096 -> Mollweide .psd", ["earth-8192x4096.jpg", "-o", "o.psd", "--output-mode", "Mollweide"]),
    ("RGBA PNG 8192x4096 -> Mollweide .psd", ["rgba-8192x4096.png", "-o", "o.psd", "--output-mode", "Mollweide"]),
    ("16-bit TIFF 8192x4096 -> Mollweide .psd", ["earth16-8192x4096.tif", "-o", "o.psd", "--output-mode", "Mollweide"]),
    ("16-bit RGBA TIFF 8192x4096 -> Mollweide .psd",
     ["rgba16-8192x4096.tif", "-o", "o.psd", "--output-mode", "Mollweide"]),
    ("float TIFF 8192x4096 -> Mollweide .psd", ["float-8192x4096.tif", "-o", "o.psd", "--output-mode", "Mollweide"]),
    ("float RGBA TIFF 8192x4096 -> Mollweide .psd",
     ["rgbafloat-8192x4096.tif", "-o", "o.psd", "--output-mode", "Mollweide"]),
]
threads = ["--threads", os.environ["THREADS"]] if os.environ.get("THREADS") else []
env = dict(os.environ, VORNESK_SUPPORT_DIR=work)


def megabytes(said):
    m = re.search(r"\(([\d.]+) (MB|GB) with", said) or re.search(r"about ([\d.]+) (MB|GB)", said)
    return None if not m else float(m.group(1)) * (1024 if m.group(2) == "GB" else 1)


print(f"{'run':44} {'peak MB':>8} {'estimate MB':>12}  within")
for name, args in runs:
    args = [f"{data}/{args[0]}"] + [a if not a.startswith("o.") else f"{work}/{a}" for a in args[1:]] + threads
    refusal = subprocess.run([host] + args + ["--quiet", "--max-memory", "1"], capture_output=True, text=True, env=env)
    estimate = megabytes(refusal.stderr)
    run = subprocess.run(["/usr/bin/time", "-f", "%M", host] + args + ["--quiet"], capture_output=True, text=True,
                         env=env)
    peak = int(run.stderr.strip().splitlines()[-1]) / 1024
    within = run.returncode == 0 and estimate is not None and peak <= estimate <= 1.5 * peak + 32
    print(f"{name:44} {peak:8.0f} {estimate if estimate else -1:12.0f}  {'yes' if within else 'NO'}", flush=True)
PY
