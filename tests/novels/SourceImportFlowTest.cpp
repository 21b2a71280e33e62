// Importing book sources from an address: the progress texts of
// importBookSources by number of sources and by validation outcome, the
// validation itself against the fake book site, and the import fetch's
// limits (http and https only, failures as texts).

#include "NovelTestKit.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/importer/SourceImport.h"

#include <QSqlQuery>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj::novels;
using yj::test::FakeResponse;

namespace {

class SourceImportFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole site, a copy whose chapter lists fail and one whose
        // search finds nothing.
        site.install(QStringLiteral("/broken"));
        site.install(QStringLiteral("/empty"));
        site.install();
        site.fake.route(QStringLiteral("/broken/toc/*"), FakeResponse::code(500, "down"));
        site.fake.route(QStringLiteral("/empty/s.php"), FakeResponse::html("<div class=\"list\"></div>"));
        site.serve(QStringLiteral("/list.json"), site.sourcesJson());
        site.serve(QStringLiteral("/good.json"), site.singleSourceJson());
        site.serve(QStringLiteral("/broken.json"), site.singleSourceJson(QStringLiteral("/broken")));
        site.serve(QStringLiteral("/empty.json"), site.singleSourceJson(QStringLiteral("/empty")));
        site.serve(QStringLiteral("/notjson.txt"), "<html>not a list</html>");
        site.serve(QStringLiteral("/blank.json"), " " + site.singleSourceJson());
        site.serve(QStringLiteral("/invalid.json"), R"([{"bookSourceName":"x","bookSourceUrl":"http://x"}])");
        site.fake.route(QStringLiteral("/gone.json"), FakeResponse::code(404));
    }

    struct Run {
        QStringList texts;
        QList<bool> done;
    };
    Run import(const QString &address, bool verify)
    {
        Run run;
        yj::test::await(importBookSources(address, verify, [&run](const QString &text, bool done) {
            run.texts << text;
            run.done << done;
        }));
        return run;
    }
    qsizetype storedSources() { return NovelDatabase::instance().loadSources().size(); }

    yj::test::NovelFixture fixture;
    yj::test::FakeBookSite site;
};

} // namespace

// Every path of importBookSources: the texts in order, only the last done,
// and what was saved.
TEST_F(SourceImportFlowTest, ProgressTextsBySourceCountAndValidation)
{
    struct Case {
        const char *name;
        const char *path;
        bool verify;
        QStringList texts; // a text ending in "…" is matched by its start
        qsizetype saved;
    };
    const QList<Case> cases = {
        {"not json: no source", "/notjson.txt", false, {q("请求网络..."), q("NULL 获取书源失败: json解析异常:…")}, 0},
        {"404", "/gone.json", true, {q("请求网络..."), q("网络异常 服务器返回错误（状态码：404）")}, 0},
        {"a blank before the object", "/blank.json", false,
         {q("请求网络..."), q("NULL 获取书源失败: 书源格式错误:不是书源列表,而是对象\n---解析---\n")}, 0},
        {"no valid source", "/invalid.json", false,
         {q("请求网络..."), q("NULL 获取书源失败: 第1个书源无效: 缺少enabled\n---解析---\njson解析异常:类型错误…")}, 0},
        {"one, not validated", "/good.json", false, {q("请求网络..."), q("导入成功...")}, 1},
        {"one, passes", "/good.json", true,
         {q("请求网络..."), q("解析正文成功"), q("校验成功..."), q("导入成功...")}, 1},
        {"one, search finds nothing", "/empty.json", true,
         {q("请求网络..."), q("搜索书籍失败"), q("校验失败,可能不兼容书源(T_T)")}, 0},
        {"one, chapter list throws", "/broken.json", true,
         {q("请求网络..."), q("可能不兼容书源(T_T)"), q("出错了!可能不兼容书源(T_T)")}, 0},
        {"three with 校验: saved unvalidated", "/list.json", true, {q("请求网络..."), q("批量导入成功,请关闭...")}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NovelDatabase::instance().connection().exec(QStringLiteral("DELETE FROM book_sources"));
        const qsizetype searchesBefore = site.fake.requestsTo(QStringLiteral("/s.php")).size();
        const Run run = import(site.url(QString::fromLatin1(c.path)), c.verify);
        ASSERT_EQ(run.texts.size(), c.texts.size()) << run.texts.join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < c.texts.size(); ++i) {
            const QString &want = c.texts[i];
            if (want.endsWith(q("…")))
                EXPECT_TRUE(run.texts[i].startsWith(want.chopped(1))) << run.texts[i].toStdString();
            else
                EXPECT_EQ(run.texts[i], want);
        }
        // Only the final text is done, but the throw reports two done texts.
        EXPECT_TRUE(run.done.last());
        EXPECT_FALSE(run.done.first());
        EXPECT_EQ(storedSources(), c.saved);
        if (QByteArray(c.path) == "/list.json")
            EXPECT_EQ(site.fake.requestsTo(QStringLiteral("/s.php")).size(), searchesBefore) << "a list is not validated";
    }
}

// A long list with broken elements stores nothing, and its report names the
// first broken element and why before the log of the parse.
TEST_F(SourceImportFlowTest, ABrokenListSaysWhichElementAndWhyFirst)
{
    struct Case {
        const char *name;
        QList<std::pair<int, nlohmann::ordered_json>> broken; // 0-based positions in a list of 2,000
        QString first;
    };
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(site.singleSourceJson().toStdString());
    nlohmann::ordered_json noAddress = good;
    noAddress.erase("bookSourceUrl");
    const QList<Case> cases = {
        {"a source without an address first", {{499, noAddress}, {799, nullptr}, {1199, "书源"}, {1599, {{1, 2}}}},
         q("NULL 获取书源失败: 第500个书源无效: 缺少bookSourceUrl\n---解析---\n")},
        {"null first", {{2, nullptr}, {1199, "书源"}, {1599, noAddress}},
         q("NULL 获取书源失败: 书源格式错误:第3个书源不是对象,而是null\n---解析---\n")},
        {"a text first", {{1199, "书源"}, {1599, noAddress}}, q("NULL 获取书源失败: 书源格式错误:第1200个书源不是对象,而是文本\n")},
        {"a nested list first", {{1599, {{1, 2}}}, {1999, noAddress}}, q("NULL 获取书源失败: 书源格式错误:第1600个书源不是对象,而是列表\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int i = 0; i < 2000; ++i) {
            nlohmann::ordered_json source = good;
            source["bookSourceUrl"] = site.url(QStringLiteral("/copy%1").arg(i)).toStdString();
            list.push_back(source);
        }
        for (const auto &[at, element] : c.broken)
            list[size_t(at)] = element;
        site.serve(QStringLiteral("/broken-list.json"), QByteArray::fromStdString(list.dump()));
        const Run run = import(site.url(QStringLiteral("/broken-list.json")), false);
        ASSERT_EQ(run.texts.size(), 2);
        EXPECT_TRUE(run.texts[1].startsWith(c.first)) << run.texts[1].left(200).toStdString();
        EXPECT_TRUE(run.done.last());
        EXPECT_EQ(storedSources(), 0);
    }
}

// A save that stops is reported as a failure, not as an import: a source
// the database refuses, and a file that is no database.
TEST_F(SourceImportFlowTest, ASaveThatStopsIsReportedAsAFailure)
{
    QSqlQuery refuse(NovelDatabase::instance().connection());
    ASSERT_TRUE(refuse.exec(q("CREATE TRIGGER refuse BEFORE INSERT ON book_sources WHEN NEW.bookSourceName = 'GBK书源' "
                              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    Run run = import(site.url(QStringLiteral("/list.json")), false);
    ASSERT_EQ(run.texts.size(), 2);
    EXPECT_TRUE(run.texts[1].startsWith(q("保存书源失败: ")) && run.texts[1].contains(QStringLiteral("disk is full")))
        << run.texts[1].toStdString();
    EXPECT_EQ(storedSources(), 1) << "the source before the refused one stays";

    yj::test::damageNovelDatabase();
    run = import(site.url(QStringLiteral("/good.json")), false);
    EXPECT_EQ(run.texts, (QStringList{q("请求网络..."), q("保存书源失败: 数据库打开失败:") + NovelDatabase::filePath()}));
    EXPECT_EQ(run.done, (QList<bool>{false, true}));
}

// A link caught on a web page is fetched as it came. A blank after it is not
// taken off but sent as part of the address (no such list on the site); with
// a blank before it the address is no fetchable link and nothing is asked.
TEST_F(SourceImportFlowTest, ACaughtLinkIsFetchedUnchanged)
{
    const QString link = site.url(QStringLiteral("/list.json")) + QLatin1Char(' ');
    const Run trailing = import(link, false);
    EXPECT_EQ(trailing.texts, (QStringList{q("请求网络..."), q("网络异常 服务器返回错误（状态码：404）")}));
    ASSERT_EQ(site.fake.requests().size(), 1);
    EXPECT_EQ(site.fake.requests().first().target, "/list.json%20");

    const Run leading = import(QLatin1Char(' ') + link, false);
    EXPECT_EQ(leading.texts, (QStringList{q("请求网络..."), q("网络异常 不支持的链接: ") + link}));
    EXPECT_EQ(site.fake.requests().size(), 1) << "nothing more was asked";
    EXPECT_EQ(storedSources(), 0);
}

TEST_F(SourceImportFlowTest, ValidationSearchesTwiceReadsTheFirstChapterAndStoresNothing)
{
    const QList<BookSourceBean> parsed
        = BookSourceImporter::instance().parseBookSourceJson(QString::fromUtf8(site.singleSourceJson()));
    ASSERT_EQ(parsed.size(), 1);
    QStringList texts;
    EXPECT_TRUE(yj::test::valueOf(validateBookSource(parsed.first(), [&texts](const QString &text, bool done) {
        texts << text;
        EXPECT_FALSE(done);
    })));
    EXPECT_EQ(texts, QStringList{q("解析正文成功")});
    // "我的" finds nothing on the site, "凡人修仙" finds 凡人修仙传.
    const auto searches = site.fake.requestsTo(QStringLiteral("/s.php"));
    ASSERT_EQ(searches.size(), 2);
    EXPECT_EQ(searches[0].query(QStringLiteral("k")), q("我的"));
    EXPECT_EQ(searches[1].query(QStringLiteral("k")), q("凡人修仙"));
    EXPECT_EQ(site.fake.requestsTo(QStringLiteral("/c/4/1.html")).size(), 1);
    EXPECT_TRUE(site.fake.requestsTo(QStringLiteral("/c/4/2.html")).isEmpty());
    // Nothing of the validation is stored.
    QSqlQuery count(NovelDatabase::instance().connection());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM book) + (SELECT COUNT(*) FROM book_chapter) "
                                          "+ (SELECT COUNT(*) FROM book_sources)")));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

// Import fetches take http and https only; other addresses fail before any
// request, as a failure of the import.
TEST_F(SourceImportFlowTest, ImportFetchesRefuseOtherSchemes)
{
    for (const char *address : {"file:///etc/passwd", "qrc:/Yunjian/Novels/reader/ReaderPage.qml", "ftp://127.0.0.1/x", ""}) {
        SCOPED_TRACE(address);
        const std::optional<QString> failure = yj::test::failureOf(fetchImportText(QString::fromLatin1(address)));
        ASSERT_TRUE(failure);
        const SourceImportOutcome outcome = yj::test::valueOf(importFromLink(QString::fromLatin1(address)));
        EXPECT_FALSE(outcome.fetched);
        EXPECT_TRUE(outcome.error);
    }
    const SourceImportOutcome good = yj::test::valueOf(importFromLink(QStringLiteral("  ") + site.url(QStringLiteral("/list.json"))));
    EXPECT_TRUE(good.fetched);
    EXPECT_FALSE(good.error);
    EXPECT_EQ(good.parsed, 3);
    EXPECT_EQ(good.saved, 3);
}
