#!/usr/bin/env bash
# Speed and picture quality in one run, so that the ratios compare like with like on a shared
# machine.
#  - Speed: morvi-cli doing the whole job (decode, place, calendar, encode) against
#    ImageMagick, GraphicsMagick and a libvips pipeline doing the same, against vipsthumbnail
#    alone (resize and save, no calendar) and djpeg alone (decode at the same scale), for a
#    24-megapixel baseline and progressive photo, three board sizes and three formats.
#    Medians of RUNS runs (hyperfine), peak memory of Morvi, of the libvips job and of
#    vipsthumbnail; and which goals the figures meet.
#  - Quality: fine detail kept (mean squared Laplacian of the luma, ImageMagick's Lanczos = 1)
#    on the 5640x3172 "Elephants" painting of mate-backgrounds at 1920x1080 and 1280x720;
#    aliasing of a zone plate shrunk 4000 -> 1000 (RMS where the rings lie above the output's
#    Nyquist); the same result for 1 and 8 threads; side-by-side crops in build/bench-work/crops.
# The rival tools and the painting are installed here only; the tests never need them.
# Usage: bench/run.sh [RUNS]    (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
work=build/bench-work
mkdir -p "$work" "$work/crops"
work=$PWD/$work

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
need=()
for p in imagemagick graphicsmagick libvips-tools libjpeg-turbo-progs mate-backgrounds hyperfine \
  time libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] || {
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
}
# The real tools by full path: a wrapper earlier on PATH would be timed too.
convert=/usr/bin/convert
gm=/usr/bin/gm
painting=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg

cmake --preset release >/dev/null
cmake --build --preset release --target morvi-cli morvi_quality morvi_data >/dev/null
bin=$PWD/build/release/bin
export QT_QPA_PLATFORM=offscreen
quality_tool=$bin/morvi_quality

# A 24-megapixel photo with a real photo's detail (the painting, stretched), baseline q92
# 4:2:0, and the same coefficients stored progressive.
photo=$work/photo24.jpg
photo_p=$work/photo24p.jpg
if [ ! -f "$photo" ]; then
  "$convert" "$painting" -resize '6000x4000!' -quality 92 -sampling-factor 2x2 "$photo"
fi
[ -f "$photo_p" ] || jpegtran -progressive -copy none "$photo" > "$photo_p"

# --- Quality --------------------------------------------------------------------------------
q=$work/quality
mkdir -p "$q"
: > "$q/figures.txt"
for size in 1920x1080 1280x720; do
  W=${size%x*}; H=${size#*x}
  "$quality_tool" place "$painting" "$W" "$H" "$q/morvi-$size.png" >/dev/null
  "$quality_tool" place "$painting" "$W" "$H" "$q/morvi1-$size.png" 1 >/dev/null
  "$quality_tool" place "$painting" "$W" "$H" "$q/morvi8-$size.png" 8 >/dev/null
  "$convert" "$painting" -filter Lanczos -resize "${W}x${H}" "$q/im-$size.png"
  vipsthumbnail "$painting" -s "${W}x${H}" -o "$q/vt-$size.png"
  same=$(cmp -s "$q/morvi1-$size.png" "$q/morvi8-$size.png" && echo yes || echo NO)
  echo "detail $size morvi $("$quality_tool" detail "$q/morvi-$size.png") im $("$quality_tool" detail "$q/im-$size.png") vt $("$quality_tool" detail "$q/vt-$size.png") threads-identical $same" >> "$q/figures.txt"
done
"$quality_tool" zoneplate 4000 "$q/zone.bmp"
"$convert" "$q/zone.bmp" "$q/zone.png"
"$quality_tool" place "$q/zone.bmp" 1000 1000 "$q/zone-morvi.png" >/dev/null
"$convert" "$q/zone.png" -filter Lanczos -resize 1000x1000 "$q/zone-im.png"
"$convert" "$q/zone.png" -filter Box -resize 1000x1000 "$q/zone-box.png"
vipsthumbnail "$q/zone.png" -s 1000x1000 -o "$q/zone-vt.png"
echo "aliasing morvi $("$quality_tool" aliasing "$q/zone-morvi.png" 4000) im $("$quality_tool" aliasing "$q/zone-im.png" 4000) vt $("$quality_tool" aliasing "$q/zone-vt.png" 4000) box $("$quality_tool" aliasing "$q/zone-box.png" 4000)" >> "$q/figures.txt"
# Crops, enlarged by repeating pixels: the painting's fine brushwork, and the zone plate from
# its centre to its right edge (rings beyond the output's Nyquist should fade to flat grey).
"$quality_tool" crops "$work/crops/photo-1920x1080.png" 1180 560 200 150 3 \
  "Morvi=$q/morvi-1920x1080.png" "ImageMagick Lanczos=$q/im-1920x1080.png" "vipsthumbnail=$q/vt-1920x1080.png"
"$quality_tool" crops "$work/crops/photo-1280x720.png" 786 373 200 150 3 \
  "Morvi=$q/morvi-1280x720.png" "ImageMagick Lanczos=$q/im-1280x720.png" "vipsthumbnail=$q/vt-1280x720.png"
"$quality_tool" crops "$work/crops/zoneplate-1000.png" 500 400 500 200 1 \
  "Morvi=$q/zone-morvi.png" "ImageMagick Lanczos=$q/zone-im.png" "vipsthumbnail=$q/zone-vt.png" "box=$q/zone-box.png"

# --- Speed ----------------------------------------------------------------------------------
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
export MAGICK_CONFIGURE_PATH="$work/im-policy"
: > "$work/rss.txt"
for kind in baseline progressive; do
  src=$photo; [ "$kind" = progressive ] && src=$photo_p
  for size in 1920x1080 3840x2160 7680x4320; do
    W=${size%x*}; H=${size#*x}
    # The rival job: shrink on load, fit on a black board, darken the calendar's block, draw
    # the 3 x 42 day numbers, encode. Geometry like Morvi's default style at the bottom right.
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
    # The scale Morvi decodes at, for djpeg.
    decoded=$("$quality_tool" place "$src" "$W" "$H" /dev/shm/morvi-scale.bmp | sed -n 's/.*decoded \([0-9]*\)x.*/\1/p')
    scale="1/$((6000 / decoded))"
    for ext in bmp jpg png; do
      out=/dev/shm/rival.$ext
      vout=$out; [ "$ext" = jpg ] && vout="$out[Q=50]"
      vips_job="$work/vips-$size-$ext.sh"
      cat > "$vips_job" <<VIPS
set -e
vips thumbnail $src /dev/shm/v1.v $W --height $H
vips embed /dev/shm/v1.v /dev/shm/v2.v 0 0 $W $H --extend black
vips text /dev/shm/vt.v "\$(cat $work/text-$size.txt)" --fontfile $font --dpi 72
vips extract_area /dev/shm/v2.v /dev/shm/v3.v $bx $by 158 558
vips linear /dev/shm/v3.v /dev/shm/v4.v 0.4 0 --uchar
vips insert /dev/shm/v2.v /dev/shm/v4.v /dev/shm/v5.v $bx $by
vips draw_mask /dev/shm/v5.v "255 255 255" /dev/shm/vt.v $((bx + 8)) $((by + 36))
vips copy /dev/shm/v5.v "$vout"
VIPS
      hyperfine --runs "$runs" --warmup 1 --style none --export-json "$work/speed-$kind-$size-$ext.json" \
        -n morvi "$bin/morvi-cli compose $src --size $size --format $ext --quality 50 --month 2026-12 --out /dev/shm/morvi-cli" \
        -n imagemagick "$convert -define jpeg:size=${W}x${H} $src -resize ${W}x${H} -background black -gravity northwest -extent ${W}x${H} -font $font -draw \"\$(cat $draw)\" -quality 50 $out" \
        -n graphicsmagick "$gm convert -size ${W}x${H} $src -resize ${W}x${H} -background black -gravity northwest -extent ${W}x${H} -font $font -draw @$draw -quality 50 $out" \
        -n vips "bash $vips_job" \
        -n vipsthumbnail "vipsthumbnail $src -s ${W}x${H} -o '$vout'" \
        -n djpeg "djpeg -scale $scale -outfile /dev/null $src" >/dev/null
      rss=$(/usr/bin/time -f %M "$bin/morvi-cli" compose "$src" --size "$size" --format "$ext" --quality 50 \
        --month 2026-12 --out /dev/shm/morvi-cli 2>&1 >/dev/null | tail -n 1)
      vrss=$(/usr/bin/time -f %M vipsthumbnail "$src" -s "${W}x${H}" -o "$vout" 2>&1 >/dev/null | tail -n 1)
      # The libvips job's peak: the largest of its commands (time reports the largest child).
      jrss=$(/usr/bin/time -f %M bash "$vips_job" 2>&1 >/dev/null | tail -n 1)
      echo "$kind $size $ext $rss $vrss $jrss" >> "$work/rss.txt"
    done
  done
done

python3 - "$work" "$runs" <<'PY' | tee "$work/report.txt"
import json, statistics, sys
work, runs = sys.argv[1], sys.argv[2]
rss = {}
for line in open(f"{work}/rss.txt"):
    k, s, e, m, v, j = line.split(); rss[(k, s, e)] = (int(m), int(v), int(j))
goals = {}  # goal -> list of (case, value, met)
def goal(name, case, value, met):
    goals.setdefault(name, []).append((case, value, met))
print(f"Speed: medians of {runs} runs, seconds (ratios: a rival's time over Morvi's; "
      "vt = vipsthumbnail alone, resize and save without the calendar)")
# djpeg runs the same command for every size decoded at the same scale: all its runs of this
# run together, as a steadier yardstick beside the row's own five.
pooled = {}
for kind in ["baseline", "progressive"]:
    for s in ["1920x1080", "3840x2160", "7680x4320"]:
        for e in ["bmp", "jpg", "png"]:
            for x in json.load(open(f"{work}/speed-{kind}-{s}-{e}.json"))["results"]:
                if x["command"] == "djpeg":
                    pooled.setdefault((kind, x["command"]), []).extend(x["times"])
pooled = {k: statistics.median(v) for k, v in pooled.items()}
print(f"{'photo':12}{'size':11}{'fmt':5}{'morvi':>7}{'IM':>7}{'GM':>7}{'vips':>7}{'vt':>7}{'djpeg':>7}"
      f"{'best/morvi':>11}{'morvi/vt':>9}{'morvi/djpeg':>12}{'RSS MiB morvi/vips/vt':>23}")
for kind in ["baseline", "progressive"]:
    for s in ["1920x1080", "3840x2160", "7680x4320"]:
        for e in ["bmp", "jpg", "png"]:
            r = {x["command"]: x["median"] for x in
                 json.load(open(f"{work}/speed-{kind}-{s}-{e}.json"))["results"]}
            m = r["morvi"]; best = min(r["imagemagick"], r["graphicsmagick"], r["vips"])
            mr, vr, jr = rss[(kind, s, e)]
            print(f"{kind:12}{s:11}{e:5}{m:7.3f}{r['imagemagick']:7.3f}{r['graphicsmagick']:7.3f}"
                  f"{r['vips']:7.3f}{r['vipsthumbnail']:7.3f}{r['djpeg']:7.3f}{best / m:11.2f}"
                  f"{m / r['vipsthumbnail']:9.2f}{m / r['djpeg']:12.2f}"
                  f"{mr / 1024:11.0f}/{jr / 1024:.0f}/{vr / 1024:.0f}")
            case = f"{kind} {s} {e}"
            if kind == "baseline":
                goal("baseline: at least 1.5x faster than the fastest rival doing the job",
                     case, best / m, best / m >= 1.5)
            else:
                goal("progressive: within 1.1x of djpeg decoding alone", case, m / r["djpeg"],
                     m / r["djpeg"] <= 1.1)
            if s == "7680x4320" and e == "png":
                goal("7680x4320 PNG in at most 1/3 of vipsthumbnail's time", case,
                     m / r["vipsthumbnail"], m / r["vipsthumbnail"] <= 1 / 3)
            if s == "3840x2160" and e == "jpg":
                goal("3840x2160 JPEG in at most 0.8 of vipsthumbnail's time", case,
                     m / r["vipsthumbnail"], m / r["vipsthumbnail"] <= 0.8)
            goal("peak memory no more than the libvips job's", case, mr / jr, mr <= jr)
            if kind == "progressive":
                all_djpeg = pooled[(kind, "djpeg")]
                goal("progressive: within 1.1x of all of this run's djpeg runs (their median)",
                     case, m / all_djpeg, m / all_djpeg <= 1.1)
print()
print("Quality")
for line in open(f"{work}/quality/figures.txt"):
    f = line.split()
    if f[0] == "detail":
        morvi, im, vt = float(f[3]), float(f[5]), float(f[7])
        print(f"detail kept at {f[1]} (Laplacian energy, ImageMagick Lanczos = 1): "
              f"Morvi {morvi / im:.3f}, vipsthumbnail {vt / im:.3f}; 1 and 8 threads identical: {f[9]}")
        goal("detail kept at least 0.97 of ImageMagick's Lanczos", f[1], morvi / im, morvi / im >= 0.97)
        goal("the same pixels for 1 and 8 threads", f[1], 1.0, f[9] == "yes")
    else:
        morvi, im, vt, box = float(f[2]), float(f[4]), float(f[6]), float(f[8])
        print(f"zone plate 4000 -> 1000, aliasing RMS: Morvi {morvi:.2f} ({morvi / im:.2f}x Lanczos), "
              f"ImageMagick Lanczos {im:.2f}, vipsthumbnail {vt:.2f}, box {box:.2f}")
        goal("zone-plate aliasing at most 1.03x Lanczos", "4000 -> 1000", morvi / im, morvi / im <= 1.03)
print(f"crops: {work}/crops")
print()
print("Goals (met where every case meets it)")
for name, cases in goals.items():
    missed = [c for c in cases if not c[2]]
    print(f"{'met    ' if not missed else 'NOT MET'} {name}"
          + ("" if not missed else ": " + ", ".join(f"{c} ({v:.2f})" for c, v, _ in missed)))
PY
