#!/usr/bin/env bash
# Composition benchmark: Morvi in-process (decode, encode, whole job), morvi-cli end to end
# with its peak memory, and the same job done by ImageMagick, GraphicsMagick and libvips,
# all in one run so the ratios compare like with like on a shared machine.
# Usage: bench/run.sh [RUNS]    (default 5; medians are reported)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
work=build/bench-work
mkdir -p "$work"
photo="$work/photo24.jpg"

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
need=()
for p in imagemagick graphicsmagick libvips-tools hyperfine time libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] || { "${sudo[@]}" apt-get update -q; "${sudo[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"; }

cmake --preset release >/dev/null
cmake --build --preset release --target morvi_bench morvi-cli morvi_data >/dev/null
bin=build/release/bin

if [ ! -f "$photo" ]; then
  echo "Making a 24-megapixel test photo (6000x4000, fractal plasma, JPEG q92 4:2:0)"
  convert -seed 7 -size 6000x4000 plasma:fractal -blur 0x1.5 -quality 92 -sampling-factor 2x2 "$photo"
fi

export QT_QPA_PLATFORM=offscreen MORVI_BENCH_PHOTO="$PWD/$photo" MORVI_BENCH_DATA="$PWD/$bin" \
  MORVI_BENCH_OUT=/dev/shm
"$bin/morvi_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/morvi.json" --benchmark_out_format=json >/dev/null

font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
# Debian's ImageMagick policy refuses an 8K board (256 MiB); give it room to do the job.
mkdir -p "$work/im-policy"
cat > "$work/im-policy/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH="$PWD/$work/im-policy"
: > "$work/rss.txt"
for size in 1920x1080 3840x2160 7680x4320; do
  W=${size%x*}; H=${size#*x}
  # The rival job: shrink on load, fit on a black board, darken the calendar's block, draw the
  # 3 x 42 day numbers, encode. Geometry like Morvi's default style at the bottom right.
  bx=$((W - 160)); by=$((H - 560))
  draw="$work/draw-$size.mvg"
  {
    echo "fill rgba(0,0,0,0.6) rectangle $bx,$by $((W - 2)),$((H - 2))"
    echo "fill white font-size 14"
    for m in 0 1 2; do for r in 0 1 2 3 4 5; do for c in 0 1 2 3 4 5 6; do
      echo "text $((bx + 10 + c * 18)),$((by + 48 + m * 180 + r * 18)) '$(((r * 7 + c) % 31 + 1))'"
    done; done; done
  } > "$draw"
  : > "$work/text-$size.txt"
  for m in 0 1 2; do for r in 0 1 2 3 4 5; do
    line=""; for c in 0 1 2 3 4 5 6; do line="$line $(printf '%2d' $(((r * 7 + c) % 31 + 1)))"; done
    echo "$line" >> "$work/text-$size.txt"
  done; echo >> "$work/text-$size.txt"; done
  for ext in bmp jpg png; do
    out=/dev/shm/rival.$ext
    # vips: thumbnail (shrink on load), embed on black, darken the block, paste the text.
    vout=$out; [ "$ext" = jpg ] && vout="$out[Q=50]"
    vips_job="$work/vips-$size-$ext.sh"
    cat > "$vips_job" <<VIPS
set -e
vips thumbnail $photo /dev/shm/v1.v $W --height $H
vips embed /dev/shm/v1.v /dev/shm/v2.v 0 0 $W $H --extend black
vips text /dev/shm/vt.v "\$(cat $work/text-$size.txt)" --fontfile $font --dpi 72
vips extract_area /dev/shm/v2.v /dev/shm/v3.v $bx $by 158 558
vips linear /dev/shm/v3.v /dev/shm/v4.v 0.4 0 --uchar
vips insert /dev/shm/v2.v /dev/shm/v4.v /dev/shm/v5.v $bx $by
vips draw_mask /dev/shm/v5.v "255 255 255" /dev/shm/vt.v $((bx + 8)) $((by + 36))
vips copy /dev/shm/v5.v "$vout"
VIPS
    hyperfine --runs "$runs" --warmup 1 --style none --export-json "$work/rivals-$size-$ext.json" \
      -n "morvi-cli" "$bin/morvi-cli compose $photo --size $size --format $ext --quality 50 --month 2026-12 --out /dev/shm/morvi-cli" \
      -n "imagemagick" "convert -define jpeg:size=${W}x${H} $photo -resize ${W}x${H} -background black -gravity northwest -extent ${W}x${H} -font $font -draw \"\$(cat $draw)\" -quality 50 $out" \
      -n "graphicsmagick" "gm convert -size ${W}x${H} $photo -resize ${W}x${H} -background black -gravity northwest -extent ${W}x${H} -font $font -draw @$draw -quality 50 $out" \
      -n "vips" "bash $vips_job" >/dev/null
    rss=$(/usr/bin/time -f %M "$bin/morvi-cli" compose "$photo" --size "$size" --format "$ext" --quality 50 \
      --month 2026-12 --out /dev/shm/morvi-cli 2>&1 >/dev/null | tail -n 1)
    echo "$size $ext $rss" >> "$work/rss.txt"
  done
done

python3 - "$work" <<'PY'
import json, sys, glob, os
work = sys.argv[1]
m = {}
for b in json.load(open(f"{work}/morvi.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        m[b["run_name"]] = b["real_time"] / 1000.0  # ms -> s
sizes = ["1920x1080", "3840x2160", "7680x4320"]
fmts = ["bmp", "jpg", "png"]
rss = {}
for line in open(f"{work}/rss.txt"):
    s, e, k = line.split(); rss[(s, e)] = int(k)
print("size       fmt  decode  encode  compose  ratio(compose/(dec+enc))  morvi-cli  imagemagick  graphicsmagick  vips   peakRSS")
for si, s in enumerate(sizes):
    for fi, e in enumerate(fmts):
        dec = m[f"Decode/{si}/real_time"]
        enc = m[f"Encode/{si}/{fi}/real_time"]
        comp = m[f"Compose/{si}/{fi}/real_time"]
        r = {x["command"]: x["median"] for x in json.load(open(f"{work}/rivals-{s}-{e}.json"))["results"]}
        print(f"{s:10} {e:4} {dec:6.3f}  {enc:6.3f}  {comp:7.3f}  {comp/(dec+enc):5.2f}                     "
              f"{r['morvi-cli']:7.3f}    {r['imagemagick']:7.3f}      {r['graphicsmagick']:7.3f}        {r['vips']:6.3f}  {rss[(s,e)]/1024:6.0f} MiB")
PY
