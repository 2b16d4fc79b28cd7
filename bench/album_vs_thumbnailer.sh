#!/usr/bin/env bash
# Albumize side by side with a widely used thumbnailer (vipsthumbnail), making the same
# two sizes from the same large photos: a picture fitted into the picture box, and a
# thumbnail fitted into the thumbnail box made from that picture. Reports seconds per
# photo and peak memory (RSS) of each, and the album's ratios to the peer.
#
#   bench/album_vs_thumbnailer.sh [COUNT [PHOTO_WxH [PICTURE_WxH [THUMB_WxH [FORMAT]]]]]
#
# Defaults: 40 JPEG photos of 4000x3000 (12 MP), pictures 800x600, thumbnails 160x120.
# FORMAT png draws PNG photos instead (8-bit RGB), e.g. 30 of 3264x2448 (8 MP):
#   bench/album_vs_thumbnailer.sh 30 3264x2448 800x600 160x120 png
# Installs the peer from scripts/packages-bench/album.txt when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-40}
photo=${2:-4000x3000}
picture=${3:-800x600}
thumb=${4:-160x120}
format=${5:-jpg}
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

# Runs a command and prints "seconds peak-RSS-in-kB page-faults" of it and its children.
measure() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
seconds = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{seconds:.3f} {usage.ru_maxrss} {usage.ru_minflt + usage.ru_majflt}")
PY
}

# The page cache holds the photos for both sides alike: one untimed read first.
cat "$work"/photos/*."$format" >/dev/null

read -r album_s album_kb album_faults < <(measure "$host" album "$work/photos" "$work/album" "$picture" "$thumb")

mkdir -p "$work/peer/Picture" "$work/peer/Thumb"
peer() {
  vipsthumbnail --size "$picture" -o "$work/peer/Picture/%s.jpg[Q=100]" "$work"/photos/*."$format"
  vipsthumbnail --size "$thumb" -o "$work/peer/Thumb/%s.jpg[Q=100]" "$work"/peer/Picture/*.jpg
}
export -f peer
export work picture thumb format
read -r peer_s peer_kb peer_faults < <(measure bash -c peer)

/usr/bin/python3 - "$count" "$album_s" "$album_kb" "$album_faults" "$peer_s" "$peer_kb" \
  "$peer_faults" <<'PY'
import sys
count = int(sys.argv[1])
album_s, album_kb, album_faults, peer_s, peer_kb, peer_faults = map(float, sys.argv[2:])
print(f"{'':14}{'s/photo':>10}{'peak RSS MB':>14}{'faults/photo':>14}")
print(f"{'Albumize':14}{album_s / count:10.3f}{album_kb / 1024:14.1f}{album_faults / count:14.0f}")
print(f"{'vipsthumbnail':14}{peer_s / count:10.3f}{peer_kb / 1024:14.1f}{peer_faults / count:14.0f}")
print(f"time ratio {album_s / peer_s:.2f} (target <= 1), memory ratio {album_kb / peer_kb:.2f} (target <= 1.5)")
PY
