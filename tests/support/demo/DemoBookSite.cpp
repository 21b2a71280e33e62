/*
 * Serves a small invented novel site from a LoopbackFake and writes the source lists that tell a
 * reader how to parse it. installBookSite registers the handlers; the way leads from a result page
 * to a book page under /b, then to chapter lists under /toc and chapter pages under /c, built on
 * request from a fixed book table. The page builders take the root as their prefix, so links lead
 * on within one root, and nothing is kept between requests. The rule strings name the classes and
 * ids the builders write, so markup and rules have to change together.
 */
#include "DemoBookSite.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <iconv.h>
#include <nlohmann/json.hpp>

namespace yj::demo {

using test::FakeResponse;
using test::RecordedRequest;

namespace {

struct Book {
    int id;
    QString name;
    QString author; // "" : the row has no author element
    bool listed;    // shown in search results
};

// The id range 1 to 5 is spelled out again in answerToc, answerChapter and the /b handler, so a
// sixth row needs those bounds widened too, or its links answer 404.
const QList<Book> &books()
{
    static const QList<Book> list = {
        {1, QStringLiteral("斗罗大陆"), QStringLiteral("唐家三少"), true},
        {2, QStringLiteral("新斗罗"), QStringLiteral(" 作者： 唐 三 "), true},
        {3, QStringLiteral("无名之书"), QString(), true},
        {4, QStringLiteral("凡人修仙传"), QStringLiteral("忘语"), true},
        {5, QStringLiteral("长夜"), QStringLiteral("佚名"), false},
    };
    return list;
}

// Each source's books live under its own root below the prefix (UTF-8 at
// the prefix itself, GBK under "/gbk", the legacy source under "/s"), so no
// two of those sources share a book or chapter address. The two sources of
// the mirror list both read the books under "/m", one address for both.
constexpr const char *SiteRoots[] = {"", "/gbk", "/s", "/m"};

// Four output bytes per input byte plus a reserve let one iconv call do the whole conversion
// between UTF-8 and GB18030. Malformed or cut-off input stops iconv: `ok` becomes false, and the
// part converted so far is still returned.
QByteArray convert(const char *to, const char *from, const QByteArray &in, bool *ok = nullptr)
{
    iconv_t cd = iconv_open(to, from);
    QByteArray out(in.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    const bool good = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
    iconv_close(cd);
    if (ok)
        *ok = good;
    out.resize(dst - out.data());
    return out;
}

// The chapter fills both %1 places and the book %2: book 1, chapter 2 gives "第2章 1-2".
QString chapterName(int book, int chapter) { return QStringLiteral("第%1章 %2-%1").arg(chapter).arg(book); }

// Also decides the newest chapter named in the result rows. Book 5's 3000 has to agree with the 30
// pages of 100 entries in answerToc.
int chapterCount(int book)
{
    if (book == 1)
        return 5;
    if (book == 5)
        return 3000;
    return 2;
}

// answerChapter picks the chapter to slow down by a count above ten, so lowering the 11 to 10
// would turn that delay off.
int pagesOf(int book, int chapter)
{
    if (book == 1 && chapter == 2)
        return 2;
    if (book == 1 && chapter == 3)
        return 11;
    return 1;
}

// An empty key is contained in each title and gives all listed books, 1 to 4; "斗罗" gives books 1
// and 2. A key without a match still gives a complete page, with an empty list.
QString resultsPage(const QString &prefix, const QString &key)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>搜索</title></head><body><div class=\"list\">\n");
    for (const Book &b : books()) {
        if (!b.listed || !b.name.contains(key))
            continue;
        html += QStringLiteral("<div class=\"book\"><h3 class=\"name\"><a href=\"%1/b/%2.html\">%3</a></h3>")
                    .arg(prefix)
                    .arg(b.id)
                    .arg(b.name);
        // A null author drops the element; an empty but non-null one would be written as an empty
        // span.
        if (!b.author.isNull())
            html += QStringLiteral("<span class=\"author\">%1</span>").arg(b.author);
        html += QStringLiteral("<span class=\"kind\">玄幻\n连载</span><p class=\"intro\">%1的简介。</p>"
                               "<span class=\"latest\">%2</span><img class=\"cover\" src=\"%3/cover/%4.html\"></div>\n")
                    .arg(b.name, chapterName(b.id, chapterCount(b.id)), prefix)
                    .arg(b.id);
    }
    html += QStringLiteral("</div></body></html>\n");
    return html;
}

QString entry(const QString &prefix, int book, int chapter)
{
    return QStringLiteral("<dd><a href=\"%1/c/%2/%3.html\">%4</a></dd>\n").arg(prefix).arg(book).arg(chapter).arg(chapterName(book, chapter));
}

// `next` is written as plain text, not as a link, because the chapter-list rule reads the text of
// .next; one element can so carry several addresses separated by commas. A null `next` leaves the
// element out and ends the paging.
QString listPage(const QString &body, const QString &next)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><dl id=\"list\">\n") + body
        + QStringLiteral("</dl>\n");
    if (!next.isNull())
        html += QStringLiteral("<span class=\"next\">%1</span>\n").arg(next);
    return html + QStringLiteral("</body></html>\n");
}

FakeResponse html(const QString &text) { return FakeResponse::html(text.toUtf8()); }

// The part before the first underscore is the book, the rest selects a paged form. Book 3 is
// refused here and by the /b handler, so a search finds it but it cannot be opened. A form no
// branch knows, such as "2_p2", ends in 404.
FakeResponse answerToc(const QString &prefix, const QString &file)
{
    // file: "1", "1_p2", "5_30", "5_30_p7" ...
    const QStringList parts = file.split(QLatin1Char('_'));
    bool ok = false;
    const int book = parts.value(0).toInt(&ok);
    if (!ok || book < 1 || book > 5 || book == 3)
        return FakeResponse::code(404, "not found");
    QString body;
    if (book == 1) {
        if (file == QLatin1String("1")) {
            body += entry(prefix, 1, 2) + entry(prefix, 1, 1); // the newest chapters
            body += QStringLiteral("<dt>第一卷 初入</dt>\n");
            body += entry(prefix, 1, 1) + entry(prefix, 1, 2);
            body += QStringLiteral("<dd><a href=\"null\">番外</a></dd>\n");
            // The last address is this page itself, and page 2 names page 3 once more, so a reader
            // that does not remember visited pages would go round without end.
            return html(listPage(body, QStringLiteral("%1/toc/1_p2.html,%1/toc/1_p3.html,%1/toc/1.html").arg(prefix)));
        }
        if (file == QLatin1String("1_p2"))
            return html(listPage(entry(prefix, 1, 3) + entry(prefix, 1, 4), QStringLiteral("%1/toc/1_p3.html").arg(prefix)));
        if (file == QLatin1String("1_p3"))
            return html(listPage(entry(prefix, 1, 5), QStringLiteral("%1/toc/1_p4.html").arg(prefix)));
        if (file == QLatin1String("1_p4"))
            return html(listPage(QString(), QString()));
        return FakeResponse::code(404, "not found");
    }
    if (book == 5 && parts.value(1) == QLatin1String("30")) {
        // "5_30" is page 1. In "5_30_p7", mid(1) drops the p and leaves 7, which gives chapters
        // 601 to 700; text that is no number becomes 0 and fails the range check.
        const int page = parts.size() > 2 ? parts[2].mid(1).toInt() : 1;
        if (page < 1 || page > 30)
            return FakeResponse::code(404, "not found");
        for (int c = (page - 1) * 100 + 1; c <= page * 100; ++c)
            body += entry(prefix, 5, c);
        const QString next = page < 30 ? QStringLiteral("%1/toc/5_30_p%2.html").arg(prefix).arg(page + 1) : QString();
        return html(listPage(body, next));
    }
    if (parts.size() != 1)
        return FakeResponse::code(404, "not found");
    for (int c = 1; c <= chapterCount(book); ++c)
        body += entry(prefix, book, c);
    return html(listPage(body, QString()));
}

// "1/3_2.html" is book 1, chapter 3, page 2; without the underscore part the page is 1. Parts that
// are no numbers become 0 and are refused by the range check.
FakeResponse answerChapter(const QString &prefix, const QString &path, int slowPageMs)
{
    // path: "B/M.html" or "B/M_P.html"
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != 2 || !parts[1].endsWith(QLatin1String(".html")))
        return FakeResponse::code(404, "not found");
    const int book = parts[0].toInt();
    const QStringList mp = parts[1].chopped(5).split(QLatin1Char('_'));
    const int chapter = mp.value(0).toInt();
    const int page = mp.size() > 1 ? mp[1].toInt() : 1;
    if (book < 1 || book > 5 || chapter < 1 || chapter > chapterCount(book) || page < 1 || page > pagesOf(book, chapter))
        return FakeResponse::code(404, "not found");
    // Further pages of the same chapter come first, so only a chapter's last page reaches the
    // special cases. Chapter 1 then points at another chapter and chapter 4 at the word null;
    // neither continues the chapter's own text.
    QString next;
    if (page < pagesOf(book, chapter))
        next = QStringLiteral("%1/c/%2/%3_%4.html").arg(prefix).arg(book).arg(chapter).arg(page + 1);
    else if (book == 1 && chapter == 1)
        next = QStringLiteral("%1/c/1/2.html").arg(prefix);
    else if (book == 1 && chapter == 4)
        next = QStringLiteral("null");
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                                  "<div id=\"content\">%2</div>")
                       .arg(chapterName(book, chapter), bookSiteChapterText(book, chapter, page));
    if (!next.isNull())
        html += QStringLiteral("<a id=\"next\" href=\"%1\">下一页</a>").arg(next);
    html += QStringLiteral("</body></html>\n");
    FakeResponse answer = FakeResponse::html(html.toUtf8());
    // With the present page counts only chapter 3 passes this test: pages 2 to 11 are delayed,
    // page 1 comes at once.
    if (slowPageMs > 0 && book == 1 && pagesOf(book, chapter) > 10 && page > 1)
        answer.withDelay(slowPageMs);
    return answer;
}

// Reads the raw target because the key's percent bytes are GBK, which GB18030 includes.
// "k=%B6%B7&p=1" is cut at the ampersand to "%B6%B7" and decodes to "斗". Without "k=" the key is
// empty and books 1 to 4 are listed.
QByteArray gbkPage(const QString &prefix, const RecordedRequest &request)
{
    const QByteArray target = request.target;
    const int k = target.indexOf("k=");
    QByteArray raw = k < 0 ? QByteArray() : target.mid(k + 2);
    const int amp = raw.indexOf('&');
    if (amp >= 0)
        raw.truncate(amp);
    bool ok = false;
    const QString key = QString::fromUtf8(convert("UTF-8", "GB18030", QByteArray::fromPercentEncoding(raw), &ok));
    // A key that does not decode is replaced by a control character found in no title, which gives
    // an empty list; the partly converted key could match a book by chance.
    return convert("GB18030", "UTF-8", resultsPage(prefix, ok ? key : QStringLiteral("\x01")).toUtf8());
}

} // namespace

QString bookSiteChapterText(int book, int chapter, int page)
{
    return QStringLiteral("%1第%2页的正文。").arg(chapterName(book, chapter)).arg(page);
}

QByteArray bookSiteRuleSearch()
{
    return R"({"bookList":"@css:div.book","name":"@css:h3.name a@text","author":"@css:.author@text","kind":"@css:.kind@text","intro":"@css:.intro@text","lastChapter":"@css:.latest@text","bookUrl":"@css:h3.name a@href","coverUrl":"@css:img.cover@src","wordCount":""})";
}

// "#list > *" takes the dt heading as well as the dd entries, so a heading becomes a row whose
// address rule finds no link.
QByteArray bookSiteRuleToc()
{
    return R"({"chapterList":"@css:#list > *","chapterName":"text","chapterUrl":"@css:a@href","nextTocUrl":"@css:.next@text"})";
}

QByteArray bookSiteRuleContent()
{
    return R"({"content":"@css:#content@text","nextContentUrl":"@css:#next@href","replaceRegex":""})";
}

QByteArray bookSiteRuleBookInfo() { return R"({"intro":"","coverUrl":"","tocUrl":"@css:a.toc@href"})"; }

QByteArray bookSiteSourcesJson(const QString &base)
{
    using Json = nlohmann::ordered_json;
    auto source = [&](const char *name, const QString &url, const QString &searchUrl) {
        Json s = Json::object();
        s["bookSourceName"] = name;
        s["bookSourceGroup"] = "演示";
        s["bookSourceUrl"] = url.toStdString();
        s["bookSourceType"] = 0;
        s["enabled"] = true;
        s["searchUrl"] = searchUrl.toStdString();
        s["ruleSearch"] = Json::parse(bookSiteRuleSearch().toStdString());
        s["ruleBookInfo"] = Json::parse(bookSiteRuleBookInfo().toStdString());
        s["ruleToc"] = Json::parse(bookSiteRuleToc().toStdString());
        s["ruleContent"] = Json::parse(bookSiteRuleContent().toStdString());
        s["ruleExplore"] = Json::object();
        return s;
    };
    Json list = Json::array();
    list.push_back(source("UTF-8书源", base, QStringLiteral("/s.php?k={{key}}&p={{page}}")));
    list.push_back(source("GBK书源", base + QStringLiteral("/gbk"),
                          base + QStringLiteral("/gbk/s.php?k={{key}}&p={{page}},{\"charset\":\"gbk\"}")));
    // The legacy form is flat and repeats the selectors of the nested rules field by field, so a
    // change to the markup has to be made here as well.
    Json legacy = Json::object();
    legacy["bookSourceName"] = "旧版书源";
    legacy["bookSourceUrl"] = (base + QStringLiteral("/s")).toStdString();
    legacy["ruleSearchUrl"] = (base + QStringLiteral("/s/search.php@k=searchKey")).toStdString();
    legacy["ruleSearchList"] = "@css:div.book";
    legacy["ruleSearchName"] = "@css:h3.name a@text";
    legacy["ruleSearchAuthor"] = "@css:.author@text";
    legacy["ruleSearchNoteUrl"] = "@css:h3.name a@href";
    legacy["ruleSearchCoverUrl"] = "@css:img.cover@src";
    legacy["ruleIntroduce"] = "@css:.intro@text";
    legacy["ruleSearchKind"] = "@css:.kind@text";
    legacy["ruleSearchLastChapter"] = "@css:.latest@text";
    legacy["ruleChapterUrl"] = "@css:a.toc@href";
    legacy["ruleChapterList"] = "@css:#list > *";
    legacy["ruleChapterName"] = "text";
    legacy["ruleContentUrl"] = "@css:a@href";
    legacy["ruleChapterUrlNext"] = "@css:.next@text";
    legacy["ruleBookContent"] = "@css:#content@text";
    legacy["ruleContentUrlNext"] = "@css:#next@href";
    list.push_back(legacy);
    return QByteArray::fromStdString(list.dump(2));
}

QByteArray bookSiteMirrorSourcesJson(const QString &base)
{
    using Json = nlohmann::ordered_json;
    Json list = Json::array();
    // Copies the first source, rules included, so the UTF-8 one has to stay at the head of the
    // list; /one-source.json relies on the same position.
    const Json utf8 = Json::parse(bookSiteSourcesJson(base).toStdString()).at(0);
    const std::pair<const char *, const char *> mirrors[] = {{"同站书源", "/m"}, {"同站书源#2", "/m#2"}};
    for (const auto &[name, address] : mirrors) {
        Json s = utf8;
        s["bookSourceName"] = name;
        s["bookSourceUrl"] = (base + QLatin1String(address)).toStdString();
        s["searchUrl"] = (base + QStringLiteral("/m/s.php?k={{key}}&p={{page}}")).toStdString();
        list.push_back(s);
    }
    return QByteArray::fromStdString(list.dump(2));
}

// The handlers run after this function has returned, so they hold copies of the prefix, root and
// options. The JSON handlers refer to `fake` itself and ask it for the address at each request.
void installBookSite(test::LoopbackFake &fake, const QString &prefix, BookSiteOptions options)
{
    auto path = [&](const char *p) { return prefix + QLatin1String(p); };
    fake.route(path("/s.php"), [prefix](const RecordedRequest &r) {
        return html(resultsPage(prefix, r.query(QStringLiteral("k"))));
    });
    const QList<QPair<const char *, QByteArray>> gbk = {
        {"/gbk/s.php", "text/html; charset=gbk"}, {"/gbkcaps/s.php", "text/html; charset=GBK"}, {"/gbkplain/s.php", "text/html"}};
    for (const auto &[p, type] : gbk) {
        // `type = type` makes a named copy, since C++17 does not let a lambda capture a structured
        // binding directly.
        fake.route(path(p), [prefix, type = type](const RecordedRequest &r) {
            return FakeResponse::bytes(gbkPage(prefix + QStringLiteral("/gbk"), r), type);
        });
    }
    fake.route(path("/m/s.php"), [prefix](const RecordedRequest &r) {
        return html(resultsPage(prefix + QStringLiteral("/m"), r.query(QStringLiteral("k"))));
    });
    // The relative address resolves against /s/search.php to /s/r.php. The posted key plays no
    // part: the target passes an empty key and so shows books 1 to 4.
    fake.route("POST", path("/s/search.php"), FakeResponse::redirect(QStringLiteral("r.php?id=1")));
    fake.route(path("/s/r.php"), [prefix](const RecordedRequest &) {
        return html(resultsPage(prefix + QStringLiteral("/s"), QString()));
    });
    for (const char *root : SiteRoots) {
        const QString site = prefix + QLatin1String(root);
        fake.route(site + QStringLiteral("/b/*"), [site](const RecordedRequest &r) {
            // Skips the root and the three characters of "/b/": "/gbk/b/2.html" under the root
            // "/gbk" leaves "2.html", so id 2. The handlers below skip five for "/toc/" and three
            // for "/c/".
            const QString file = QString::fromUtf8(r.path()).mid(site.size() + 3);
            const int id = file.chopped(5).toInt();
            if (!file.endsWith(QLatin1String(".html")) || id < 1 || id > 5 || id == 3)
                return FakeResponse::code(404, "not found");
            return html(QStringLiteral("<html><body><h1>书</h1><a class=\"toc\" href=\"%1/toc/%2.html\">目录</a></body></html>")
                            .arg(site)
                            .arg(id));
        });
        fake.route(site + QStringLiteral("/toc/*"), [site](const RecordedRequest &r) {
            const QString file = QString::fromUtf8(r.path()).mid(site.size() + 5);
            if (!file.endsWith(QLatin1String(".html")))
                return FakeResponse::code(404, "not found");
            return answerToc(site, file.chopped(5));
        });
        fake.route(site + QStringLiteral("/c/*"), [site, options](const RecordedRequest &r) {
            return answerChapter(site, QString::fromUtf8(r.path()).mid(site.size() + 3), options.slowPageMs);
        });
    }
    fake.route(path("/recommended-sources.json"), [prefix, &fake](const RecordedRequest &) {
        return FakeResponse::json(bookSiteSourcesJson(fake.url(prefix)));
    });
    fake.route(path("/mirror-sources.json"), [prefix, &fake](const RecordedRequest &) {
        return FakeResponse::json(bookSiteMirrorSourcesJson(fake.url(prefix)));
    });
    fake.route(path("/one-source.json"), [prefix, &fake](const RecordedRequest &) {
        const auto list = nlohmann::ordered_json::parse(bookSiteSourcesJson(fake.url(prefix)).toStdString());
        return FakeResponse::json(QByteArray::fromStdString(list.at(0).dump()));
    });
}

} // namespace yj::demo
