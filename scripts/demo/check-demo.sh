#!/usr/bin/env bash
# Checks a running demo site with curl: the public subscription, a search of
# each source kind, the details, the parse interface and every clip address.
#   check-demo.sh [base]   (default http://127.0.0.1:18765)
set -uo pipefail
base="${1:-http://127.0.0.1:${DEMO_PORT:-18765}}"
fails=0

ok() { echo "ok    $*"; }
bad() { echo "FAIL  $*"; fails=$((fails + 1)); }

# expect_in URL TEXT...: the body of URL holds every TEXT.
expect_in() {
  local url="$1" body
  shift
  body="$(curl -fsS "$url")" || { bad "$url (request failed)"; return; }
  for text in "$@"; do
    if [[ "$body" == *"$text"* ]]; then ok "$url has $text"; else bad "$url lacks $text"; fi
  done
}

# expect_media URL TYPE: URL answers 200 with content type TYPE.
expect_media() {
  local got
  got="$(curl -sS -o /dev/null -w '%{http_code} %{content_type}' "$1")"
  if [[ "$got" == "200 $2" ]]; then ok "$1 -> $got"; else bad "$1 -> $got (want 200 $2)"; fi
}

expect_in "$base/dy/dynew.json" '"演示影视(JSON)"' '"演示影视(XML)"' '"演示站点"'
expect_in "$base/api.php?id=pingguo" "$base/dy/dynew.json"
expect_in "$base/api.php?id=jiexinew" '"演示解析"' '"演示失败解析"'

kw="%E5%B1%B1%E6%B2%B3%E8%BF%9C%E6%96%B9" # 山河远方
expect_in "$base/cms/json/api.php/provide/vod/?ac=detail&wd=$kw" '"vod_name":"山河远方"'
expect_in "$base/cms/xml/api.php/provide/vod/at/xml/?ac=detail&wd=$kw" '<name><![CDATA[山河远方]]></name>'
expect_in "$base/web/search?wd=$kw" '>山河远方</a>'
expect_in "$base/web/search?wd=%E6%98%9F%E6%B5%B7" '>星海来信</a>' # 星海
expect_in "$base/cms/xml/api.php/provide/vod/at/xml/?ac=detail&wd=%E5%A4%8F%E6%97%A5" '夏日海风' # 夏日
expect_in "$base/cms/json/api.php/provide/vod/?ac=detail&ids=101" '演示HLS$$$演示MP4'
expect_in "$base/web/detail/302.html" '<h4>演示解析</h4>'
expect_in "$base/parse/?url=$base/web/play/302-1.html&token=0" "\"url\":\"$base/media/mp4/2.mp4\""
body="$(curl -fsS "$base/parse2/?url=$base/web/play/gone.html&token=0")"
if [[ "$body" != *'"url"'* ]]; then ok "parse of a page without a video answers without url"; else bad "gone.html parsed: $body"; fi

# The book site: three sources, UTF-8 and GBK search, the legacy POST behind a 302.
expect_in "$base/novels/recommended-sources.json" '"UTF-8书源"' '"GBK书源"' '"旧版书源"'
expect_in "$base/novels/s.php?k=%E6%96%97%E7%BD%97&p=1" '>斗罗大陆</a>' # 斗罗
gbk="$(curl -fsS "$base/novels/gbk/s.php?k=%B6%B7%C2%DE&p=1" | iconv -f GB18030 -t UTF-8)" # 斗罗 in GBK
if [[ "$gbk" == *'>斗罗大陆</a>'* ]]; then ok "GBK search answers in GBK"; else bad "GBK search: $gbk"; fi
if [[ "$gbk" == *'/novels/gbk/b/1.html'* ]]; then ok "GBK results link to the GBK source's own books"; else bad "GBK book links: $gbk"; fi
code="$(curl -sS -o /dev/null -w '%{http_code}' -X POST -d 'k=x' "$base/novels/s/search.php")"
if [[ "$code" == 302 ]]; then ok "legacy POST search answers 302"; else bad "legacy POST search answers $code"; fi
expect_in "$base/novels/toc/1.html" '/novels/toc/1_p2.html'
expect_in "$base/novels/c/1/2_2.html" '第2页的正文'
expect_in "$base/novels/gbk/toc/1.html" '/novels/gbk/c/1/1.html'
expect_in "$base/novels/s/c/1/2_2.html" '第2页的正文'
expect_in "$base/novels/mirror-sources.json" '"同站书源"' '"同站书源#2"' "\"$base/novels/m#2\""
expect_in "$base/novels/m/s.php?k=%E6%96%97%E7%BD%97&p=1" '/novels/m/b/1.html'

for n in 1 2 3; do
  expect_media "$base/media/hls/$n/index.m3u8" "application/vnd.apple.mpegurl"
  expect_media "$base/media/hls/$n/seg000.ts" "video/mp2t"
  expect_media "$base/media/mp4/$n.mp4" "video/mp4"
done
expect_media "$base/media/covers/shanhe.png" "image/png"
# The account service (content/account).
expect_in "$base/share/get_url.php" '"code":200'
expect_in "$base/share/time.php" '"time":'
got="$(curl -fsS -d 'username=demo&password=demo123' "$base/share/login.php")" || got=""
if [[ "$got" == *'"code":200'* ]]; then ok "demo logs in"; else bad "demo login: $got"; fi
expect_media "$base/share-poster/poster.png" "image/png"
code="$(curl -sS -o /dev/null -w '%{http_code}' "$base/media/missing/1/index.m3u8")"
if [[ "$code" == 404 ]]; then ok "dead clip answers 404"; else bad "dead clip answers $code"; fi

if ((fails)); then echo "$fails check(s) failed"; exit 1; fi
echo "all checks passed"
