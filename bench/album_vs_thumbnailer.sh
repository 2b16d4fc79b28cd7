#!/usr/bin/env bash
# Albumize side by side with a widely used thumbnailer (vipsthumbnail), making the same
# two sizes from the same large photos: a picture fitted into the picture box, and a
# thumbnail fitted into the thumbnail box made from that picture. The album runs on one
# thread; vipsthumbnail runs once with all its threads and once with one
# (VIPS_CONCURRENCY=1). The three sides take turns within each round, in an order that
# rotates from round to round, so that a slow spell of a shared machine falls on all of
# them alike. Reports, per side, the median and the range over the rounds of seconds per
# photo and of peak memory (RSS), and the album's ratios of medians to the peer.
#
#   bench/album_vs_thumbnailer.sh [COUNT [PHOTO_WxH [PICTURE_WxH [THUMB_WxH [FORMAT]]]]]
#
# Defaults: 40 JPEG photos of 4000x3000 (12 MP), pictures 800x600, thumbnails 160x120.
# FORMAT png draws PNG photos instead (8-bit RGB), e.g. 30 of 3264x2448 (8 MP):
#   bench/album_vs_thumbnailer.sh 30 3264x2448 800x600 160x120 png
# ROUNDS (default 5) sets the number of rounds. Installs the peer from
# scripts/packages-bench/album.txt when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-40}
photo=${2:-4000x3000}
picture=${3:-800x600}
thumb=${4:-160x120}
format=${5:-jpg}
rounds=${ROUNDS:-5}
build=${BUILD_DIR:-build}
work=$(mktemp -d /tmp/album-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! command -v vipsthumbnail >/dev/null; then
  scripts/install-packages scripts/packages-bench/album.txt >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target album_bench_host >/dev/null
host="$build/bench/album_bench_host"

echo "Drawing $count $format photos of $photo..."
"$host" photos "$work/photos" "$count" "${photo%x*}" "${photo#*x}" "$format"

# Runs a command and prints "seconds peak-RSS-in-kB" of it and its children.
measure() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
seconds = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{seconds:.3f} {usage.ru_maxrss}")
PY
}

# The page cache holds the photos for every side alike: one untimed read first.
cat "$work"/photos/*."$format" >/dev/null

# Each side writes into a fresh folder, so no run replaces the files of another.
side() {
  local name=$1 out="$work/out"
  rm -rf "$out"
  case "$name" in
    album) measure "$host" album "$work/photos" "$out" "$picture" "$thumb" ;;
    vips-all) measure bash -c peer ;;
    vips-1) measure env VIPS_CONCURRENCY=1 bash -c peer ;;
  esac
}
peer() {
  mkdir -p "$work/out/Picture" "$work/out/Thumb"
  vipsthumbnail --size "$picture" -o "$work/out/Picture/%s.jpg[Q=100]" "$work"/photos/*."$format"
  vipsthumbnail --size "$thumb" -o "$work/out/Thumb/%s.jpg[Q=100]" "$work"/out/Picture/*.jpg
}
export -f peer
export work picture thumb format

sides=(album vips-all vips-1)
results="$work/results.txt"
for ((round = 0; round < rounds; ++round)); do
  for ((k = 0; k < ${#sides[@]}; ++k)); do
    name=${sides[$(((round + k) % ${#sides[@]}))]}
    echo "$name $(side "$name")" >>"$results"
  done
  echo "round $((round + 1)) of $rounds done"
done

/usr/bin/python3 - "$count" "$results" <<'PY'
import statistics, sys
count = int(sys.argv[1])
runs = {}
for line in open(sys.argv[2]):
    name, seconds, kb = line.split()
    runs.setdefault(name, []).append((float(seconds) / count, int(kb) / 1024))
def summary(values, digits):
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")
labels = {"album": "Albumize", "vips-all": "vipsthumbnail, all threads",
          "vips-1": "vipsthumbnail, 1 thread"}
print(f"median (range) of {len(runs['album'])} rounds")
print(f"{'':26}{'s/photo':>22}{'peak RSS MB':>22}")
for name, label in labels.items():
    seconds = [s for s, _ in runs[name]]
    mb = [m for _, m in runs[name]]
    print(f"{label:26}{summary(seconds, 3):>22}{summary(mb, 1):>22}")
def median_of(name, i):
    return statistics.median(run[i] for run in runs[name])
for name in ("vips-all", "vips-1"):
    print(f"against {labels[name]}: time ratio {median_of('album', 0) / median_of(name, 0):.2f}"
          f", memory ratio {median_of('album', 1) / median_of(name, 1):.2f}")
PY
