#pragma once

// A small novel site on a LoopbackFake, for the novel tests and the demo
// (served under "/novels" there). Every path below is under the prefix given
// to installBookSite; links in the pages carry the prefix too.
//
// Search:
// - GET  /s.php?k=KEY&p=1            UTF-8 result page of the books whose name
//                                    holds KEY (every book for an empty KEY).
// - GET  /gbk/s.php?k=…&p=1          the same, KEY read as GBK percent bytes,
//                                    page in GBK labelled "charset=gbk";
//        /gbkcaps/s.php, /gbkplain/s.php: labelled "charset=GBK", unlabelled.
// - POST /s/search.php               302 to "r.php?id=1" (relative);
//   GET  /s/r.php?id=1               the result page of every book.
// Result rows: name, author (book 2: " 作者： 唐 三 "; book 3 has none), a
// kind with a line break, an intro, the newest chapter, a relative book
// address "/b/N.html" and a cover ending ".html".
//
// Books (GET /b/N.html, a link a.toc to the chapter list /toc/N.html):
// - 1 斗罗大陆 / 唐家三少: list pages /toc/1.html -> "p2,p3" (/toc/1_p2.html,
//   /toc/1_p3.html, and a link back to /toc/1.html); page 1 opens with a
//   block of its newest chapters (2, 1), then a volume heading without address,
//   chapters 1-2 and an entry "null"; page 2 chapters 3-4 (links p3 again);
//   page 3 chapter 5 and links /toc/1_p4.html, a page without entries.
//   Chapter pages /c/1/M.html (page P>1: /c/1/M_P.html): chapter 1 one page
//   whose next link is chapter 2's address, chapter 2 two pages, chapter 3
//   eleven pages, chapter 4 one page with next link "null", chapter 5 one page
//   without a next link.
// - 2 新斗罗 / 唐 三, 4 凡人修仙传 / 忘语: one list page, two one-page chapters.
// - 5 长夜 / 佚名: 3,000 one-page chapters on one list page (/toc/5.html), or
//   on 30 linked pages of 100 (/toc/5_30.html, then /toc/5_30_pN.html).
// Chapter text: <div id="content">; next page: a#next@href.
// Covers (/cover/N.html, as the result rows name them) are not served: 404.
//
// BookSiteOptions::slowPageMs > 0 (the demo's setting) answers every page
// after the first of book 1's chapter 3 (the one past ten pages) that much
// later: a cache run over the book then stays busy for ten times that, long
// enough for a person to leave the reader while it runs.
//
// Sources (sourcesJson): "UTF-8书源" (GET /s.php), "GBK书源" (GET /gbk/s.php,
// charset gbk) and a legacy source "旧版书源" (POST /s/search.php behind the
// 302); GET /recommended-sources.json serves that list, /one-source.json its
// "UTF-8书源" alone (one object, the form a validated import takes).
// Each source links its results to books of its own: the books, lists and
// chapters above are served again under /gbk (the three GBK search pages link
// there) and under /s (the legacy results), so a book found by several
// sources has different chapter addresses at each and can change source.
//
// Mirror sources (bookSiteMirrorSourcesJson, GET /mirror-sources.json): two
// sources of one site, "同站书源" at base + "/m" and "同站书源#2" at
// base + "/m#2", as shared source lists often carry them. Both search
// GET /m/s.php and link to the books served again under /m: a book found by
// both has the same book and chapter addresses at each.

#include "fake/LoopbackFake.h"

#include <QString>

namespace yj::demo {

struct BookSiteOptions {
    int slowPageMs = 0; // delay of chapter 3's later pages (book 1)
};

void installBookSite(test::LoopbackFake &fake, const QString &prefix, BookSiteOptions options = {});

// The demo's delay of chapter 3's later pages.
inline constexpr int DemoSlowPageMs = 1200;

// The three sources of the site as a JSON list; `base` is
// "http://127.0.0.1:<port>" + prefix.
QByteArray bookSiteSourcesJson(const QString &base);

// The two mirror sources of one site as a JSON list (see above).
QByteArray bookSiteMirrorSourcesJson(const QString &base);

// The search rules, chapter-list rules and text rules of the site's pages.
QByteArray bookSiteRuleSearch();
QByteArray bookSiteRuleToc();
QByteArray bookSiteRuleContent();
QByteArray bookSiteRuleBookInfo();

// The text of one chapter page as the site writes it.
QString bookSiteChapterText(int book, int chapter, int page);

} // namespace yj::demo
