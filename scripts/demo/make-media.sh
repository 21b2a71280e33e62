#!/usr/bin/env bash
# Generates the demo's media into <out-dir>/media (served by the demo site as
# /media/...):
#   hls/1..3/index.m3u8 + seg*.ts   6 s HLS clips in 2 s segments
#   mp4/1..3.mp4                    6 s MP4 clips (faststart)
#   mp4/portrait.mp4                6 s portrait MP4 clip (180x320)
#   hls/long/index.m3u8             a 30 s HLS clip (小城灯火 第2集: long enough
#                                   for the offline player to resume it)
#   hls/master/index.m3u8           a master playlist of two variants (low/, high/)
#   hls/aes/index.m3u8              an AES-128 clip (key and IV beside it)
#   hls/dead/index.m3u8             10 s in six segments, one of them missing
#                                   (downloads complete with a replacement note)
#   covers/<name>.png               240x320 covers with the title
# Each clip is a 320x180 test pattern (with its own running clock) and a
# tone, its kind and number burned in ("HLS 第2集"), so a screenshot tells
# which episode plays. Files that already exist are kept: running it again costs nothing.
#   make-media.sh <out-dir>
# Exit status: 0 done, 2 usage, 3 ffmpeg missing, 1 a generation failed.
set -euo pipefail

out="${1:-}"
if [[ -z "$out" ]]; then
  echo "usage: make-media.sh <out-dir>" >&2
  exit 2
fi
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "make-media: ffmpeg is missing (apt-get install ffmpeg); the demo runs without its clips" >&2
  exit 3
fi
media="$out/media"
mkdir -p "$media/hls" "$media/mp4" "$media/covers"

font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
if [[ -f "$font" ]]; then fontopt="fontfile=$font"; else fontopt="font=sans"; fi

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# clip_filter LABEL: the burned-in title.
clip_filter() {
  echo "drawtext=$fontopt:text='$1':fontsize=30:fontcolor=white:box=1:boxcolor=black@0.65:boxborderw=8:x=(w-tw)/2:y=(h-th)/2"
}

sources() { # tone frequency
  echo -f lavfi -i "testsrc2=size=320x180:rate=25" -f lavfi -i "sine=frequency=$1:sample_rate=44100" -t 6
}

make_hls() { # n
  local dir="$media/hls/$1" tmp="$media/hls/.tmp-$1"
  [[ -f "$dir/index.m3u8" ]] && return 0
  rm -rf "$tmp" && mkdir -p "$tmp"
  # shellcheck disable=SC2046
  ff $(sources $((330 + 110 * $1))) -vf "$(clip_filter "HLS 第$1集")" \
    -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -b:a 64k \
    -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_filename "$tmp/seg%03d.ts" "$tmp/index.m3u8"
  rm -rf "$dir" && mv "$tmp" "$dir"
}

# Long enough that a position a few seconds in lies more than 5 s before the
# end: the offline player resumes it.
make_long() {
  local dir="$media/hls/long" tmp="$media/hls/.tmp-long"
  [[ -f "$dir/index.m3u8" ]] && return 0
  rm -rf "$tmp" && mkdir -p "$tmp"
  ff -f lavfi -i "testsrc2=size=320x180:rate=25" -f lavfi -i "sine=frequency=495:sample_rate=44100" -t 30 \
    -vf "$(clip_filter "HLS 长片")" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -b:a 64k \
    -f hls -hls_time 4 -hls_playlist_type vod -hls_segment_filename "$tmp/seg%03d.ts" "$tmp/index.m3u8"
  rm -rf "$dir" && mv "$tmp" "$dir"
}

# The downloads' cases: variants, a key, a dead segment.
make_master() {
  local dir="$media/hls/master" tmp="$media/hls/.tmp-master"
  [[ -f "$dir/index.m3u8" ]] && return 0
  rm -rf "$tmp" && mkdir -p "$tmp/low" "$tmp/high"
  local v
  for v in low high; do
    local size=320x180 rate=300k
    [[ "$v" == high ]] && size=640x360 rate=900k
    ff -f lavfi -i "testsrc2=size=$size:rate=25" -f lavfi -i "sine=frequency=550:sample_rate=44100" -t 6 \
      -vf "$(clip_filter "HLS 多码率 $v")" -c:v libx264 -preset ultrafast -g 25 -b:v "$rate" -pix_fmt yuv420p \
      -c:a aac -b:a 64k -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_filename "$tmp/$v/seg%03d.ts" \
      "$tmp/$v/index.m3u8"
  done
  printf '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x180\nlow/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=1000000,RESOLUTION=640x360\nhigh/index.m3u8\n' >"$tmp/index.m3u8"
  rm -rf "$dir" && mv "$tmp" "$dir"
}

make_aes() {
  local dir="$media/hls/aes" tmp="$media/hls/.tmp-aes"
  [[ -f "$dir/index.m3u8" ]] && return 0
  rm -rf "$tmp" && mkdir -p "$tmp"
  # A fixed demo key (not a secret): the player fetches it like a segment.
  printf '0123456789abcdef' >"$tmp/clip.key"
  printf 'clip.key\n%s\n00112233445566778899aabbccddeeff\n' "$tmp/clip.key" >"$tmp/keyinfo"
  # shellcheck disable=SC2046
  ff $(sources 770) -vf "$(clip_filter "HLS 加密")" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
    -c:a aac -b:a 64k -f hls -hls_time 2 -hls_playlist_type vod -hls_key_info_file "$tmp/keyinfo" \
    -hls_segment_filename "$tmp/seg%03d.ts" "$tmp/index.m3u8"
  rm -f "$tmp/keyinfo"
  rm -rf "$dir" && mv "$tmp" "$dir"
}

make_dead() {
  local dir="$media/hls/dead" tmp="$media/hls/.tmp-dead"
  [[ -f "$dir/index.m3u8" ]] && return 0
  rm -rf "$tmp" && mkdir -p "$tmp"
  ff -f lavfi -i "testsrc2=size=320x180:rate=25" -f lavfi -i "sine=frequency=880:sample_rate=44100" -t 12 \
    -vf "$(clip_filter "HLS 缺片段")" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -b:a 64k \
    -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_filename "$tmp/seg%03d.ts" "$tmp/index.m3u8"
  rm -f "$tmp/seg003.ts" # listed, never served
  rm -rf "$dir" && mv "$tmp" "$dir"
}

make_mp4() { # n
  local file="$media/mp4/$1.mp4" tmp="$media/mp4/.tmp-$1.mp4"
  [[ -f "$file" ]] && return 0
  # shellcheck disable=SC2046
  ff $(sources $((660 + 110 * $1))) -vf "$(clip_filter "MP4 第$1集")" \
    -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -b:a 64k -movflags +faststart "$tmp"
  mv "$tmp" "$file"
}

make_portrait() {
  local file="$media/mp4/portrait.mp4" tmp="$media/mp4/.tmp-portrait.mp4"
  [[ -f "$file" ]] && return 0
  ff -f lavfi -i "testsrc2=size=180x320:rate=25" -f lavfi -i "sine=frequency=550:sample_rate=44100" -t 6 \
    -vf "$(clip_filter "竖屏")" \
    -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -b:a 64k -movflags +faststart "$tmp"
  mv "$tmp" "$file"
}

make_cover() { # name title colour
  local file="$media/covers/$1.png" tmp="$media/covers/.tmp-$1.png"
  [[ -f "$file" ]] && return 0
  ff -f lavfi -i "gradients=size=240x320:c0=$3:c1=0x1B1C22:nb_colors=2:duration=1:seed=7" -frames:v 1 \
    -vf "drawtext=$fontopt:text='$2':fontsize=34:fontcolor=white:x=(w-tw)/2:y=(h-th)/2" -f image2 "$tmp"
  mv "$tmp" "$file"
}

# A few generations at a time; the first failure fails the whole run.
pids=()
status=0
run() {
  "$@" &
  pids+=($!)
  if ((${#pids[@]} >= 4)); then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
}
for n in 1 2 3; do run make_hls "$n"; run make_mp4 "$n"; done
run make_portrait
run make_long
run make_master
run make_aes
run make_dead
run make_cover shanhe 山河远方 0x3D8BFF
run make_cover xinghai 星海来信 0x7A4DFF
run make_cover xiaocheng 小城灯火 0xFF9F3D
run make_cover xiari 夏日海风 0x22B8CF
run make_cover xuexian 雪线之上 0x8FA3B8
run make_cover shibai 演示失败 0xE5484D
run make_cover changye 长夜长歌 0xC2410C
run make_cover wanli 万里长卷 0x2E9E6B
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
if ((status != 0)); then
  echo "make-media: a clip or cover could not be generated (see above)" >&2
  exit 1
fi
echo "make-media: media ready in $media"
