// Book-source import: parsing with the compatibility filter, saving by
// address, and the demo site's recommended list through search, chapter list
// and chapter text.

#include "NovelTestKit.h"
#include "demo/DemoBookSite.h"
#include "demo/DemoSite.h"
#include "fake/LoopbackFake.h"
#include "novels/content/ChapterText.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/requests/RuleRequests.h"
#include "novels/requests/UrlTemplate.h"
#include "novels/search/BookSearcher.h"
#include "novels/toc/TocFetcher.h"

#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace yj::novels;

namespace {

// Builds the JSON text of a source that passes the filter. extra goes in before the closing brace,
// so it must begin with a comma, and a key repeated there wins over the earlier one:
// "enabled":false in extra overrides the true above.
QString source(const char *name, const char *url, const char *extra = "")
{
    // arg with three values fills all places in one pass, so a percent sign within a value is not
    // taken for another place.
    return QStringLiteral(R"({"bookSourceName":"%1","bookSourceUrl":"%2","enabled":true,"searchUrl":"/s?k={{key}}",)"
                          R"("ruleSearch":{"bookList":"li"},"ruleToc":{"chapterList":"dd"},"ruleBookInfo":{},)"
                          R"("ruleContent":{"content":"p"},"ruleExplore":{}%3})")
        .arg(q(name), q(url), q(extra));
}

// fixture comes first because members are built in the order declared, and the references below
// fetch shared instances that outlive a single test.
class BookSourceImportTest : public ::testing::Test {
protected:
    yj::test::NovelFixture fixture;
    BookSourceImporter &importer = BookSourceImporter::instance();
    NovelDatabase &db = NovelDatabase::instance();
};

} // namespace

TEST_F(BookSourceImportTest, ListsAreFilteredAndLogged)
{
    const QString list = QLatin1Char('[') + source("甲", "http://a") + QLatin1Char(',')
        + source("乙", "http://b", R"(,"bookSourceComment":"needs @js")") + QLatin1Char(',')
        + source("丙", "http://c", R"(,"bookSourceType":"0","enabled":false)") + QLatin1Char(']');
    const QList<BookSourceBean> parsed = importer.parseBookSourceJson(list);
    // 乙 is dropped although "@js" stands only in its comment: the filter does not limit itself to
    // the rules.
    ASSERT_EQ(parsed.size(), 2);
    // The type was given as the string "0" and is read as a number.
    EXPECT_EQ(parsed[1].bookSourceType, 0);
    EXPECT_EQ(importer.importLogText(), q("---解析---\n[兼容]->【甲 】http://a\n[x不兼容过滤]->http://b\n"
                                          "[兼容]->【丙 】http://c\n---解析结束---\n"));
    // Saving returns the number of sources written and adds its lines to the log of the parse
    // before it, so the check after it looks only at the end of the text.
    EXPECT_EQ(importer.saveBookSources(parsed), 2);
    EXPECT_TRUE(importer.importLogText().endsWith(q("准备更新数据库:数量2\n更新数据:http://a\n更新数据:http://c\n"
                                                    "更新数据库结束:更新数量2\n")));
    const QList<BookSourceBean> stored = db.loadSources();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0].enabled);
    EXPECT_FALSE(stored[1].enabled);
    // The rules were stored with the source and can be read back from the stored bean.
    EXPECT_EQ(tocRulesOf(stored[0]).chapterList, QStringLiteral("dd"));

    // The same list again updates in place: one row per address, same ids.
    const QString renamed = QLatin1Char('[') + source("甲二", "http://a") + QLatin1Char(']');
    EXPECT_EQ(importer.saveBookSources(importer.parseBookSourceJson(renamed)), 1);
    const QList<BookSourceBean> after = db.loadSources();
    // 丙 is missing from the second list and still there: an import adds or updates sources but
    // removes none.
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].id, stored[0].id);
    EXPECT_EQ(after[0].bookSourceName, q("甲二"));
}

TEST_F(BookSourceImportTest, SingleObjectsWebViewMarksAndBadInput)
{
    // The web-view option marks are removed before decoding.
    QString one = source("单", "http://one");
    // The quotes are escaped because the mark stands inside a JSON string. The comma before it has
    // to go as well, which leaves the plain address.
    one.replace(QStringLiteral("/s?k={{key}}"), QStringLiteral("/s?k={{key}},{\\\"webView\\\":true}"));
    const QList<BookSourceBean> single = importer.parseBookSourceJson(one);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].searchUrl, QStringLiteral("/s?k={{key}}"));
    EXPECT_TRUE(importer.importLogText().endsWith(q("[兼容]->【单 】http://one\n---解析结束---\n")));

    EXPECT_TRUE(importer.parseBookSourceJson(source("型", "http://t", R"(,"bookSourceType":1)")).isEmpty());
    // A single object that is filtered out ends the log at once, without the closing line that
    // lists and accepted objects get. The log also starts afresh with each parse, so nothing of
    // the previous one is left.
    EXPECT_EQ(importer.importLogText(), q("---解析---\n[x不兼容过滤]->http://t\n"));

    // Text that is no JSON is logged and gives an empty list, while the two inputs further down
    // throw a NovelError; a caller has to expect both.
    EXPECT_TRUE(importer.parseBookSourceJson(QStringLiteral("{not json")).isEmpty());
    EXPECT_TRUE(importer.importLogText().contains(q("json解析异常:")));

    // A leading blank goes down the list path; a value that is no list of
    // objects fails the parse.
    EXPECT_THROW(importer.parseBookSourceJson(QLatin1Char(' ') + source("空", "http://s")), NovelError);
    EXPECT_THROW(importer.parseBookSourceJson(QStringLiteral("[1]")), NovelError);
    // A kept object that is no valid source fails the whole parse in the
    // log, sources before it included.
    const QList<std::pair<QString, QString>> invalid = {
        {QStringLiteral(R"([{"bookSourceName":"x","bookSourceUrl":"u"}])"), q("类型错误: BookSourceBean.enabled")},
        {source("权", "http://w", R"(,"weight":"1")"), q("类型错误: BookSourceBean.weight")},
        {QLatin1Char('[') + source("好", "http://ok") + q(R"(,{"bookSourceName":"坏","enabled":true}])"),
         q("类型错误: BookSourceBean.bookSourceUrl")},
    };
    for (const auto &[text, error] : invalid) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(importer.parseBookSourceJson(text).isEmpty());
        EXPECT_TRUE(importer.importLogText().startsWith(q("---解析---\n")));
        // The error is the last line, so no closing line follows it, and it names the field that
        // could not be read.
        EXPECT_TRUE(importer.importLogText().endsWith(q("json解析异常:") + error + QLatin1Char('\n')))
            << importer.importLogText().toStdString();
    }
}

TEST_F(BookSourceImportTest, AnImportedIdIsIgnoredAndAFailureKeepsEarlierSources)
{
    importer.saveBookSources(importer.parseBookSourceJson(source("先", "http://first")));
    const qint64 firstId = *db.loadSources().first().id;
    // The second source claims the id of the first but has another address. If the id were used,
    // it would clash with the first row or overwrite it.
    const QString clash = source("后", "http://second", QStringLiteral(R"(,"_id":%1)").arg(firstId).toUtf8().constData());
    EXPECT_EQ(importer.saveBookSources(importer.parseBookSourceJson(clash)), 1);
    EXPECT_EQ(db.loadSources().size(), 2) << "a clashing _id is stored under a new id";

    // A statement failing for the second source stops the save there.
    QSqlQuery trigger(db.connection());
    // The trigger refuses one address only, so the sources before and after it could be stored if
    // they were tried.
    ASSERT_TRUE(trigger.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON book_sources WHEN NEW.bookSourceUrl = 'http://bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const QString list = QLatin1Char('[') + source("好", "http://good") + QLatin1Char(',') + source("坏", "http://bad")
        + QLatin1Char(',') + source("后面", "http://later") + QLatin1Char(']');
    // Only 好 counts: it was written before the refusal and is not rolled back, and the source
    // after the refused one is not tried. With the two from above that makes three rows.
    EXPECT_EQ(importer.saveBookSources(importer.parseBookSourceJson(list)), 1);
    EXPECT_TRUE(importer.importLogText().contains(QStringLiteral("refused")));
    EXPECT_EQ(db.loadSources().size(), 3);
}

TEST_F(BookSourceImportTest, DemoSourcesSearchListAndReadThroughTheAppsCode)
{
    yj::demo::DemoSite demo(yj::demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR)), 0);
    ASSERT_TRUE(demo.isListening());
    RuleRequest get;
    get.url = demo.base() + QStringLiteral("/novels/recommended-sources.json");
    const RuleResponse list = yj::test::valueOf(sendRuleRequest(get));
    EXPECT_EQ(importer.saveBookSources(importer.parseBookSourceJson(list.text)), 3);

    // Kept outside the loop so that it gathers the chapter addresses of all sources; one shared by
    // two sources, or listed twice, fails the check below.
    QSet<QString> urls;
    for (const BookSourceBean &s : db.loadEnabledSources()) {
        QList<BookInfoBean> hits;
        std::optional<BookSearchUrlBean> request = buildSourceRequest(s);
        ASSERT_TRUE(request) << s.bookSourceName.toStdString();
        UrlTemplateFiller filler;
        filler.variables.insert(QStringLiteral("page"), qint64(1));
        filler.variables.insert(QStringLiteral("key"), q("凡人"));
        request->url = fillUrlTemplate(filler, request->url);
        if (request->body)
            request->body = fillUrlTemplate(filler, request->body);
        // The hits are stored here, since no validated bean is passed, and the steps below need
        // the id the book got. The empty last argument means there is no callback for the end.
        yj::test::await(searchBooksWithSource(BookSearcher::instance(), *request,
                                              [&](const BookInfoBean &b) { hits << b; }, {}));
        ASSERT_FALSE(hits.isEmpty()) << s.bookSourceName.toStdString();
        const BookInfoBean &book = hits.last();
        EXPECT_EQ(book.name, q("凡人修仙传")) << s.bookSourceName.toStdString();
        // Every source has chapter addresses of its own: each stores its
        // list for the book and reads its text from there.
        db.setCurrentSource(book.id, *s.id);
        const QList<BookChapterBean> chapters
            = yj::test::valueOf(TocFetcher::instance().fetchTableOfContents(book.id, *s.id));
        // Stops the test here if the list is too short, because both chapters are indexed below.
        ASSERT_EQ(chapters.size(), 2) << s.bookSourceName.toStdString();
        for (const BookChapterBean &c : chapters) {
            EXPECT_FALSE(urls.contains(*c.url)) << c.url->toStdString();
            urls.insert(*c.url);
        }
        // The second id is that of the chapter that follows. The expected text is the same for
        // each source, though the chapter addresses differ.
        EXPECT_EQ(yj::test::valueOf(getChapterContent(chapters[0].id, chapters[1].id, false)),
                  yj::demo::bookSiteChapterText(4, 1, 1));
    }
}
