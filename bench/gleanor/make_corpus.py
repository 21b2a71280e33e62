#!/usr/bin/python3
"""Writes the page corpus of the Gleanor benchmark.

Usage: make_corpus.py OUTPUT_DIR

Produces, always byte for byte the same (fixed seed, standard library only):
  search.html    a novel site's search result page with 50 books (~80 KB)
  toc.html       a table of contents with 3,000 chapters (~400 KB)
  chapter.html   the first page of a two-page chapter, ~12,000 Chinese
                 characters of text (~52 KB) and a "下一页" link
  expected.json  what every implementation must extract from these pages,
                 plus the rule texts Gleanor evaluates for the same flows

The expected data is built from what the generator writes, never by parsing
the pages, so that every implementation is checked against the same truth.
"""

import json
import os
import random
import re
import sys

SEED = 20240617

SEARCH_TARGET_BYTES = 80 * 1024
TOC_TARGET_BYTES = 400 * 1024
BOOK_COUNT = 50
CHAPTER_COUNT = 3000
CHAPTER_TARGET_CHARS = 12000

NBSP = "\u00a0"
AD_PATTERN = r"请收藏本站.*?m\.example\.com"
AD_LINE = "请收藏本站：https://www.example.com。云书阁手机版阅读网址：m.example.com"

# Rule texts for the same flows, in the rule-parser's own syntax.
RULES = {
    "search": {
        "bookList": "@css:div.book",
        "name": "@css:h3.name a@text",
        "author": "@css:.author@text",
        "kind": "@css:.kind@text",
        "intro": "@css:.intro@text",
        "lastChapter": "@css:.latest a@text",
        "wordCount": "@css:.words@text",
        "bookUrl": "@css:h3.name a@href",
        "coverUrl": "@css:img.cover@src",
    },
    "toc": {
        "chapterList": "@css:#list dd a",
        "chapterName": "text",
        "chapterUrl": "href",
    },
    "chapter": {
        "content": "@css:#content@html##" + AD_PATTERN,
        "nextPage": "text.下一页@href",
    },
}

# ---------------------------------------------------------------------------
# Chinese text material

NAME_HEADS = ["万古", "星辰", "剑道", "九天", "仙途", "乱世", "长生", "龙渊", "苍穹", "逆天",
              "神魔", "大道", "凡人", "紫府", "青云", "玄黄", "太初", "鸿蒙", "天命", "山河",
              "风雪", "烟雨", "寒门", "锦绣", "无尽", "诸天", "荒古", "北境", "南疆", "江湖"]
NAME_TAILS = ["神帝", "至尊", "独尊", "战神", "传说", "仙尊", "纪元", "问鼎", "修仙传", "霸主",
              "行", "狂歌", "长歌", "剑主", "帝尊", "丹师", "王座", "春秋", "风云录", "夜行记"]
SURNAMES = ["风", "墨", "云", "叶", "萧", "林", "苏", "楚", "秦", "沈", "顾", "陆", "白", "江", "温"]
GIVEN = ["落尘", "不语", "青衫", "无痕", "三少", "一笑", "寒江", "北冥", "听雨", "半夏",
         "观澜", "知秋", "长安", "十三", "未央", "孤舟"]
KINDS = ["玄幻", "仙侠", "都市", "历史", "科幻", "武侠", "游戏", "悬疑", "奇幻", "军事"]
HEROES = ["林凡", "叶尘", "萧寒", "楚天", "苏瑶", "秦风", "沈月", "陆离", "白羽", "江远"]
PLACES = ["青云宗", "天剑城", "落霞山", "北冥海", "万兽林", "玄天阁", "紫竹峰", "古战场",
          "藏经阁", "丹鼎殿", "幽冥谷", "星陨湖"]
THINGS = ["古剑", "玉佩", "丹炉", "残卷", "灵石", "令牌", "神秘戒指", "血色晶核", "星图", "符箓"]
VERBS = ["缓缓走进", "猛然冲向", "静静望着", "悄然离开", "一步踏入", "回头看向", "默默守着", "独自闯入"]
MOODS = ["心中一动", "眉头微皱", "嘴角微微上扬", "眼中闪过一丝寒芒", "长长地吐出一口气",
         "神色变得凝重起来", "忍不住笑出声来", "沉默了许久"]
SCENES = ["夜色渐深，山风吹过林梢，发出沙沙的声响", "天边泛起鱼肚白，薄雾笼罩着整座山谷",
          "大殿之中一片寂静，只有烛火轻轻摇曳", "远处传来阵阵钟声，回荡在群山之间",
          "雨水顺着屋檐滴落，敲打着青石台阶", "灵气如潮水般涌来，在经脉中奔腾不息",
          "街道上人来人往，叫卖声此起彼伏", "一道剑光划破长空，久久不散"]
SAYINGS = ["这件事没有那么简单", "你终于来了", "今日之事，我记下了", "想要过去，先问过我手中的剑",
           "师父说过，修行之路从来没有捷径", "不管前路如何，我都会走下去", "原来一切早有安排",
           "三天之后，我们在城外相见"]
TITLE_PHRASES = ["风起云涌", "初入宗门", "血战到底", "暗流涌动", "剑出惊鸿", "夜探古墓", "故人重逢",
                 "突破瓶颈", "强敌来袭", "真相大白", "秘境开启", "以一敌百", "再临巅峰", "危机四伏",
                 "灵丹出世", "一剑破万法", "不速之客", "师门有难", "天劫降临", "拍卖风波", "神秘老者",
                 "龙争虎斗", "杀机暗藏", "重返故土"]
INTRO_OPENERS = ["少年{hero}出身寒微，", "一场变故之后，{hero}", "{place}一夜之间化为废墟，",
                 "世人皆说{hero}是废物，", "{hero}偶得一枚{thing}，", "千年之前的约定再次被提起，"]
INTRO_MIDDLES = ["从此踏上了一条逆天改命的道路。", "却意外卷入了各大势力的争斗之中。",
                 "在{place}掀起了一场惊天风波。", "一步步揭开了隐藏在身世背后的秘密。",
                 "以手中{thing}斩尽世间不平之事。", "与众多天骄同台争锋，谱写属于自己的传奇。"]
INTRO_ENDINGS = ["这是一个热血与智慧并存的故事。", "且看他如何登临绝巅，笑傲九天！",
                 "万千世界，唯我独尊。", "命运的齿轮，从这一刻开始转动……", "新书求收藏，求推荐票！"]


def fill(rng, template):
    return template.format(hero=rng.choice(HEROES), place=rng.choice(PLACES), thing=rng.choice(THINGS))


def chapter_title(rng):
    phrases = rng.sample(TITLE_PHRASES, rng.randint(1, 2))
    return "，".join(phrases)


def sentence(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return "%s%s%s，%s。" % (rng.choice(HEROES), rng.choice(VERBS), rng.choice(PLACES), rng.choice(MOODS))
    if kind == 1:
        return "%s。" % rng.choice(SCENES)
    if kind == 2:
        return "“%s。”%s低声说道。" % (rng.choice(SAYINGS), rng.choice(HEROES))
    return "%s握紧了那枚%s，%s，随后%s%s。" % (
        rng.choice(HEROES), rng.choice(THINGS), rng.choice(MOODS), rng.choice(VERBS), rng.choice(PLACES))


def cjk_count(text):
    return sum(1 for ch in text if ord(ch) > 0x2e7f and ch != NBSP)


# ---------------------------------------------------------------------------
# Shared page chrome

CSS_RULES = [
    "body{margin:0;font:14px/1.6 -apple-system,\"PingFang SC\",\"Microsoft YaHei\",sans-serif;color:#333;background:#f5f5f5}",
    "a{color:#333;text-decoration:none}a:hover{color:#3d8bff}",
    ".header{background:#fff;border-bottom:1px solid #e5e5e5;height:64px}",
    ".header .logo{float:left;width:180px;height:64px;background:url(/static/img/logo.png) no-repeat}",
    ".nav{background:#3d8bff;height:40px;line-height:40px}.nav li{float:left;padding:0 18px}.nav a{color:#fff}",
    ".search-box{float:right;margin-top:14px}.search-box input{width:260px;height:34px;border:1px solid #ddd}",
    ".wrap{width:1200px;margin:0 auto;overflow:hidden}",
    ".result-list{float:left;width:880px;background:#fff;padding:20px}",
    ".book{overflow:hidden;padding:16px 0;border-bottom:1px dashed #eee}",
    ".book .cover{float:left;width:90px;height:120px;margin-right:16px;box-shadow:0 2px 6px rgba(0,0,0,.2)}",
    ".book h3{margin:0 0 6px;font-size:18px}.book .meta span{margin-right:12px;color:#999}",
    ".book .intro{color:#666;max-height:66px;overflow:hidden}",
    ".book .update{color:#999;font-size:12px}.book .latest a{color:#3d8bff}",
    ".sidebar{float:right;width:280px;background:#fff;padding:16px}",
    ".rank li{height:30px;line-height:30px;overflow:hidden}.rank em{display:inline-block;width:18px;background:#ccc;color:#fff;text-align:center}",
    ".pager{text-align:center;padding:20px 0}.pager a{display:inline-block;padding:4px 10px;border:1px solid #ddd;margin:0 3px}",
    ".footer{background:#333;color:#999;text-align:center;padding:30px 0;margin-top:30px}",
    "#list dd{float:left;width:33%;height:32px;line-height:32px;overflow:hidden}",
    "#content{font-size:20px;line-height:1.9;padding:20px 60px;letter-spacing:.1em}",
    ".bookname h1{text-align:center;font-size:24px}.bottem1{text-align:center}",
]

NAV_ITEMS = [("首页", "/"), ("玄幻", "/sort/1/"), ("仙侠", "/sort/2/"), ("都市", "/sort/3/"),
             ("历史", "/sort/4/"), ("科幻", "/sort/5/"), ("武侠", "/sort/6/"), ("游戏", "/sort/7/"),
             ("排行榜", "/top/"), ("完本", "/full/"), ("书架", "/bookcase/")]

# Scripts keep to code without closing-tag look-alikes so every parser sees them the same way.
HEAD_SCRIPT = """
var _hmt = _hmt || [];
(function () {
  var hm = document.createElement("script");
  hm.src = "/static/js/stat.js?v=" + Date.now();
  var s = document.getElementsByTagName("script")[0];
  s.parentNode.insertBefore(hm, s);
})();
function readCookie(name) {
  var parts = document.cookie ? document.cookie.split("; ") : [];
  for (var i = 0; i < parts.length; i++) {
    var kv = parts[i].split("=");
    if (kv[0] === name) return decodeURIComponent(kv[1] || "");
  }
  return null;
}
"""

FOOT_SCRIPT = """
(function () {
  var user = readCookie("username");
  var el = document.getElementById("login-state");
  if (el && user) { el.textContent = "欢迎回来，" + user; }
  var links = document.querySelectorAll("a[data-track]");
  for (var i = 0; i < links.length; i++) {
    links[i].addEventListener("click", function (e) {
      var img = new Image();
      img.src = "/track?t=" + encodeURIComponent(e.currentTarget.getAttribute("data-track"));
    });
  }
})();
"""


def page_head(title, keywords, rng):
    css = "\n".join(CSS_RULES * 2)
    return (
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">\n"
        "<title>%s</title>\n"
        "<meta name=\"keywords\" content=\"%s\">\n"
        "<meta name=\"description\" content=\"云书阁提供%s，无弹窗广告，章节更新及时。\">\n"
        "<link rel=\"stylesheet\" href=\"/static/css/style.css?v=%d\">\n"
        "<link rel=\"shortcut icon\" href=\"/favicon.ico\">\n"
        "<style>\n%s\n</style>\n"
        "<script src=\"/static/js/jquery.min.js\"></script>\n"
        "<script>%s</script>\n"
        "</head>\n" % (title, keywords, keywords, rng.randint(1000, 9999), css, HEAD_SCRIPT)
    )


def page_header():
    nav = "\n".join("    <li><a href=\"%s\" data-track=\"nav-%d\">%s</a></li>" % (href, i, text)
                    for i, (text, href) in enumerate(NAV_ITEMS))
    return (
        "<body>\n<!-- header -->\n<div class=\"header\">\n  <div class=\"wrap\">\n"
        "    <a class=\"logo\" href=\"/\" title=\"云书阁\"></a>\n"
        "    <form class=\"search-box\" action=\"/search.php\" method=\"get\">\n"
        "      <input type=\"text\" name=\"q\" placeholder=\"可搜书名和作者，请您少字也别输错字\">\n"
        "      <button type=\"submit\">搜 索</button>\n"
        "    </form>\n"
        "    <span id=\"login-state\"><a href=\"/login.php\">登录</a> | <a href=\"/register.php\">注册</a></span>\n"
        "  </div>\n</div>\n"
        "<div class=\"nav\">\n  <ul class=\"wrap\">\n%s\n  </ul>\n</div>\n" % nav
    )


def page_footer(rng):
    links = " | ".join("<a href=\"/link/%d\" rel=\"nofollow\">友情链接%d</a>" % (i, i) for i in range(1, 13))
    return (
        "<!-- footer -->\n<div class=\"footer\">\n"
        "  <p>%s</p>\n"
        "  <p>本站所有小说为转载作品，所有章节均由网友上传，转载至本站只是为了宣传，让更多读者欣赏。</p>\n"
        "  <p>Copyright &copy; 2024 云书阁 All Rights Reserved. 备案号：示例ICP备%08d号</p>\n"
        "</div>\n"
        "<script>%s</script>\n"
        "<script src=\"/static/js/common.js?v=%d\"></script>\n"
        "</body>\n</html>\n" % (links, rng.randint(0, 99999999), FOOT_SCRIPT, rng.randint(1000, 9999))
    )


def pad_to(target_bytes, build, make_item, rng):
    """Adds filler items until the page reaches target_bytes.

    build(items) renders the page with the items concatenated somewhere inside it."""
    items = []
    size = len(build(items).encode("utf-8"))
    while size < target_bytes:
        items.append(make_item(rng, len(items)))
        size += len(items[-1].encode("utf-8"))
    return build(items)


# ---------------------------------------------------------------------------
# search.html


def make_books(rng):
    names = set()
    books = []
    ids = rng.sample(range(10000, 99999), BOOK_COUNT)
    for book_id in ids:
        while True:
            name = rng.choice(NAME_HEADS) + rng.choice(NAME_TAILS)
            if name not in names:
                names.add(name)
                break
        last_no = rng.randint(80, 3200)
        intro = fill(rng, rng.choice(INTRO_OPENERS)) + fill(rng, rng.choice(INTRO_MIDDLES))
        for _ in range(rng.randint(1, 3)):
            intro += sentence(rng)
        intro += rng.choice(INTRO_ENDINGS)
        books.append({
            "id": book_id,
            "name": name,
            "author": rng.choice(SURNAMES) + rng.choice(GIVEN),
            "kind": rng.choice(KINDS),
            "intro": intro,
            "lastNo": last_no,
            "lastChapter": "第%d章 %s" % (last_no, chapter_title(rng)),
            "wordCount": "%d万字" % rng.randint(10, 900),
            "status": rng.choice(["连载中", "已完结"]),
            "updated": "2024-%02d-%02d %02d:%02d" % (rng.randint(1, 12), rng.randint(1, 28),
                                                     rng.randint(0, 23), rng.randint(0, 59)),
        })
    return books


def render_book(b):
    return (
        "    <div class=\"book\" data-id=\"{id}\">\n"
        "      <a class=\"cover-link\" href=\"/book/{id}\" data-track=\"cover-{id}\">"
        "<img class=\"cover\" src=\"/cover/{id}.jpg\" alt=\"{name}\" loading=\"lazy\"></a>\n"
        "      <div class=\"info\">\n"
        "        <h3 class=\"name\"><a href=\"/book/{id}\" target=\"_blank\" data-track=\"name-{id}\">{name}</a></h3>\n"
        "        <div class=\"meta\">\n"
        "          <span class=\"author\">{author}</span>\n"
        "          <span class=\"kind\">{kind}</span>\n"
        "          <span class=\"words\">{wordCount}</span>\n"
        "          <span class=\"status\">{status}</span>\n"
        "        </div>\n"
        "        <p class=\"intro\">\n          {intro}\n        </p>\n"
        "        <div class=\"update\">最新章节：<span class=\"latest\"><a href=\"/book/{id}/{lastNo}.html\">{lastChapter}</a></span>"
        " <span class=\"time\">{updated}</span></div>\n"
        "      </div>\n"
        "    </div>\n"
    ).format(**b)


def rank_item(rng, i):
    name = rng.choice(NAME_HEADS) + rng.choice(NAME_TAILS)
    return ("      <li><em>%d</em><a href=\"/book/%d\" title=\"%s\" data-track=\"rank-%d\">%s</a>"
            "<span class=\"author-s\">%s</span></li>\n"
            % (i + 1, rng.randint(10000, 99999), name, i, name, rng.choice(SURNAMES) + rng.choice(GIVEN)))


def make_search(rng):
    keyword = "剑"
    books = make_books(rng)
    head = page_head("“%s”的搜索结果 - 云书阁" % keyword, "%s,小说搜索,免费小说" % keyword, rng)
    header = page_header()
    results = "".join(render_book(b) for b in books)
    pager = "".join("<a href=\"/search.php?q=%%E5%%89%%91&amp;page=%d\">%d</a>" % (p, p) for p in range(1, 11))
    footer = page_footer(rng)

    def build(rank_items):
        return (
            head + header +
            "<div class=\"wrap\">\n"
            "  <div class=\"result-list\">\n"
            "    <div class=\"tips\">搜索“<b>%s</b>”，共找到 <b>%d</b> 本相关小说</div>\n" % (keyword, len(books)) +
            results +
            "    <div class=\"pager\">%s<a href=\"/search.php?q=%%E5%%89%%91&amp;page=2\">下一页</a></div>\n" % pager +
            "  </div>\n"
            "  <div class=\"sidebar\">\n"
            "    <h2>热门推荐</h2>\n    <ul class=\"rank\">\n" + "".join(rank_items) +
            "    </ul>\n  </div>\n"
            "</div>\n" + footer
        )

    page = pad_to(SEARCH_TARGET_BYTES, build, rank_item, rng)
    expected = [{
        "name": b["name"],
        "author": b["author"],
        "kind": b["kind"],
        "intro": b["intro"],
        "lastChapter": b["lastChapter"],
        "wordCount": b["wordCount"],
        "bookUrl": "/book/%d" % b["id"],
        "coverUrl": "/cover/%d.jpg" % b["id"],
    } for b in books]
    return page, expected


# ---------------------------------------------------------------------------
# toc.html

VOLUMES = ["第一卷 少年出山", "第二卷 风起云涌", "第三卷 宗门大比", "第四卷 秘境争锋", "第五卷 北境烽火",
           "第六卷 万族来朝", "第七卷 星海远征", "第八卷 天道之争", "第九卷 归来", "第十卷 终章"]


def make_toc(rng):
    book_name = "万古剑主"
    chapters = [("第%d章 %s" % (n, chapter_title(rng)), "/book/1/%d.html" % n) for n in range(1, CHAPTER_COUNT + 1)]
    head = page_head("%s最新章节列表 - 云书阁" % book_name, "%s,%s最新章节" % (book_name, book_name), rng)
    header = page_header()
    intro = "".join(sentence(rng) for _ in range(6))
    latest = "".join("      <li><a href=\"%s\">%s</a></li>\n" % (url, name) for name, url in reversed(chapters[-12:]))

    lines = []
    per_volume = CHAPTER_COUNT // len(VOLUMES)
    for i, (name, url) in enumerate(chapters):
        if i % per_volume == 0:
            lines.append("    <dt>《%s》%s</dt>\n" % (book_name, VOLUMES[i // per_volume]))
        lines.append("    <dd><a href=\"%s\">%s</a></dd>\n" % (url, name))
    listing = "".join(lines)
    footer = page_footer(rng)

    def build(related):
        return (
            head + header +
            "<div class=\"wrap\">\n"
            "  <div class=\"book-info\">\n"
            "    <div class=\"cover\"><img src=\"/cover/1.jpg\" alt=\"%s\"></div>\n" % book_name +
            "    <h1>%s</h1>\n" % book_name +
            "    <p>作&nbsp;&nbsp;&nbsp;&nbsp;者：<a href=\"/author/墨青衫\">墨青衫</a></p>\n"
            "    <p>状&nbsp;&nbsp;&nbsp;&nbsp;态：连载中，<a href=\"#footer\">加入书架</a></p>\n"
            "    <p>最后更新：2024-06-17 08:30:00</p>\n"
            "    <p>最新章节：<a href=\"%s\">%s</a></p>\n" % (chapters[-1][1], chapters[-1][0]) +
            "    <div class=\"intro\">%s</div>\n" % intro +
            "  </div>\n"
            "  <div class=\"latest-list\">\n    <h2>《%s》最新章节（提示：已启用缓存技术，最新章节可能会延时显示，登录书架即可实时查看。）</h2>\n" % book_name +
            "    <ul>\n" + latest + "    </ul>\n  </div>\n"
            "  <div class=\"listmain\">\n  <dl id=\"list\">\n" + listing + "  </dl>\n  </div>\n"
            "  <div class=\"related\">\n    <h2>相关推荐</h2>\n    <ul class=\"rank\">\n" + "".join(related) +
            "    </ul>\n  </div>\n"
            "</div>\n" + footer
        )

    page = pad_to(TOC_TARGET_BYTES, build, rank_item, rng)
    expected = [{"name": name, "url": url} for name, url in chapters]
    return page, expected


# ---------------------------------------------------------------------------
# chapter.html

CHAPTER_NEXT_PAGE = "/book/1/1024_2.html"
INDENT_HTML = "&nbsp;" * 4
INDENT_TEXT = NBSP * 4


def make_chapter(rng):
    title = "第1024章 %s" % chapter_title(rng)
    paragraphs = []
    total = 0
    while total < CHAPTER_TARGET_CHARS:
        para = "".join(sentence(rng) for _ in range(rng.randint(1, 5)))
        paragraphs.append(para)
        total += cjk_count(para)

    # The content is a sequence of pieces; each piece knows its HTML and the text the
    # "text with <br> as newlines, scripts excluded" reading gives for it.
    pieces = []  # (html, text_with_ads, text_without_ads)

    def text_piece(text, is_ad=False):
        html = "\n" + INDENT_HTML + text
        plain = "\n" + INDENT_TEXT + text
        pieces.append((html, plain, "\n" + INDENT_TEXT if is_ad else plain))

    def br_pair():
        pieces.append(("<br /><br />", "\n\n", "\n\n"))

    def script(code):
        pieces.append(("<script>%s</script>" % code, "", ""))

    # First line has no leading newline: the text node starts right after the opening tag.
    pieces.append((INDENT_HTML + AD_LINE, INDENT_TEXT + AD_LINE, INDENT_TEXT))
    br_pair()
    script("app2();")
    middle = len(paragraphs) // 2
    for i, para in enumerate(paragraphs):
        text_piece(para)
        br_pair()
        if i == middle:
            script("read3();")
            text_piece(AD_LINE, is_ad=True)
            br_pair()
    text_piece(AD_LINE, is_ad=True)
    script("chaptererror();")
    pieces.append(("<p class=\"end\">（本章完）</p>", "（本章完）\n", "（本章完）\n"))

    content_html = "".join(p[0] for p in pieces)
    with_ads = "".join(p[1] for p in pieces)
    expected = "".join(p[2] for p in pieces)
    # The generator's own bookkeeping must agree with the flow's regular expression.
    if re.sub(AD_PATTERN, "", with_ads) != expected:
        raise SystemExit("make_corpus: chapter ad removal does not match the pattern")

    head = page_head("%s_万古剑主 - 云书阁" % title, "万古剑主,%s" % title, rng)
    header = page_header()
    footer = page_footer(rng)
    nav = ("<div class=\"bottem1\"><a href=\"/book/1/1023.html\">上一章</a> &larr; "
           "<a href=\"/book/1/\">章节目录</a> &rarr; <a href=\"%s\">下一页</a>"
           " <a href=\"/book/1/1025.html\">下一章</a>"
           " <a href=\"javascript:addBookCase();\">加入书签</a></div>\n" % CHAPTER_NEXT_PAGE)
    page = (
        head + header +
        "<div class=\"content_read\">\n<div class=\"box_con\">\n"
        "  <div class=\"con_top\"><a href=\"/\">云书阁</a> &gt; <a href=\"/sort/1/\">玄幻</a> &gt; "
        "<a href=\"/book/1/\">万古剑主</a> &gt; %s</div>\n" % title +
        "  <div class=\"bookname\">\n    <h1>%s</h1>\n    " % title + nav +
        "  </div>\n"
        "  <script>readTop();</script>\n"
        "  <div id=\"content\">" + content_html + "</div>\n"
        "  <script>readBottom();</script>\n"
        "  " + nav +
        "</div>\n</div>\n" + footer
    )
    return page, {"text": expected, "next": CHAPTER_NEXT_PAGE}


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_corpus.py OUTPUT_DIR\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(SEED)
    search_html, search_data = make_search(rng)
    toc_html, toc_data = make_toc(rng)
    chapter_html, chapter_text = make_chapter(rng)
    expected = {"search": search_data, "toc": toc_data, "chapter": chapter_text, "rules": RULES}

    files = [("search.html", search_html), ("toc.html", toc_html), ("chapter.html", chapter_html),
             ("expected.json", json.dumps(expected, ensure_ascii=False, indent=1) + "\n")]
    for name, text in files:
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    for name, text in files:
        print("%-14s %8d bytes" % (name, len(text.encode("utf-8"))))
    print("chapter text   %8d Chinese characters" % cjk_count(chapter_text["text"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
