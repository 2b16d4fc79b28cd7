#!/usr/bin/env bash
# How sharp the album's pictures are beside vipsthumbnail's: three photos whose fine
# detail aliases first (print, hard stripes, a woven fabric), each as JPEG (quality 95,
# 4:2:0) and as PNG, reduced 2x, 4x and 8x by the album (its picture box set to the
# reduced size) and by vipsthumbnail (--size, Lanczos-3 after its shrink-on-load). Each
# picture's PSNR in dB against a Lanczos-3 reduction of the whole photo computed in double
# precision (bench/album_sharpness.cpp); higher is closer.
# Then the same for JPEG photos of sizes that are not multiples of 8 beside ones that are,
# reduced by 6x and more, where the codec's scaled decode reaches past the photo's edge
# (the album's picture measured without the band of background a photo of another shape
# leaves in its box).
#
#   bench/album_sharpness.sh [PHOTO_WxH [PHOTO_WxH:PICTURE_WxH...]]
# (defaults 2560x1920, and the sizes listed under "sizes" below)
# Installs the peer from scripts/packages-bench/album.txt when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
photo=${1:-2560x1920}
shift || true
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  sizes=(3999x2999:640x480 3992x2992:640x480 2561x1921:160x120 2560x1920:160x120
    4001x3001:160x120 4000x3000:160x120 2561x1921:400x300 1999x1499:320x240)
fi
width=${photo%x*}
height=${photo#*x}
build=${BUILD_DIR:-build}
work=$(mktemp -d /tmp/album-sharpness-XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! command -v vipsthumbnail >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  packages=$(grep -hv '^\s*#' scripts/packages-bench/album.txt | tr -s ' \t' '\n' | sed '/^$/d')
  # shellcheck disable=SC2086
  $sudo apt-get install -y -q --no-install-recommends $packages >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target album_bench_host album_sharpness >/dev/null
host="$build/bench/album_bench_host"
measure="$build/bench/album_sharpness"

"$measure" draw "$work" "$width" "$height"
printf '%-8s %-7s %6s %10s %10s %10s\n' format photo reduce Albumize vips difference
for format in jpg png; do
  mkdir -p "$work/$format"
  for name in text stripes fabric; do ln -s "$work/$name.$format" "$work/$format/$name.$format"; done
  for scale in 2 4 8; do
    box="$((width / scale))x$((height / scale))"
    out="$work/out-$format-$scale"
    "$host" album "$work/$format" "$out" "$box" 160x120 >/dev/null
    mkdir -p "$out/peer"
    vipsthumbnail --size "$box" -o "$out/peer/%s.jpg[Q=100]" "$work/$format"/*."$format"
    i=0
    for name in fabric stripes text; do  # the album numbers its pictures in name order
      i=$((i + 1))
      read -r ours theirs < <("$measure" psnr "$work/$name.$format" \
        "$out/album/Picture/${name}_$i.jpg" "$out/peer/$name.jpg")
      printf '%-8s %-7s %6s %10s %10s %10s\n' "$format" "$name" "${scale}x" "$ours" "$theirs" \
        "$(/usr/bin/python3 -c "print(f'{$ours - $theirs:+.1f}')")"
    done
  done
done

# Every photo size: one folder per size, so that the album numbers the three photos alike.
echo
printf '%-8s %-10s %-9s %10s %10s %10s\n' photo size picture Albumize vips difference
for size in "${sizes[@]}"; do
  photoSize=${size%%:*}
  box=${size#*:}
  dir="$work/size-$photoSize-$box"
  mkdir -p "$dir/jpg"
  "$measure" draw "$dir" "${photoSize%x*}" "${photoSize#*x}"
  for name in text stripes fabric; do ln -s "$dir/$name.jpg" "$dir/jpg/$name.jpg"; done
  "$host" album "$dir/jpg" "$dir/out" "$box" 160x120 >/dev/null
  mkdir -p "$dir/peer"
  vipsthumbnail --size "$box" -o "$dir/peer/%s.jpg[Q=100]" "$dir/jpg"/*.jpg
  i=0
  for name in fabric stripes text; do
    i=$((i + 1))
    read -r ours theirs < <("$measure" psnr "$dir/$name.jpg" \
      "$dir/out/album/Picture/${name}_$i.jpg" "$dir/peer/$name.jpg")
    printf '%-8s %-10s %-9s %10s %10s %10s\n' "$name" "$photoSize" "$box" "$ours" "$theirs" \
      "$(/usr/bin/python3 -c "print(f'{$ours - $theirs:+.1f}')")"
  done
  rm -rf "$dir"
done
