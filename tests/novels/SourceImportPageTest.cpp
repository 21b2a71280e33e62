// The import page's actions over its state: the log lines of link,
// clipboard and recommended imports, the help dialog for a blank field, and
// busy while any import runs.

#include "NovelTestKit.h"
#include "frame/config/ConfigGlobals.h"
#include "ScopedClockScale.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/SourceImport.h"
#include "platform/time/Clock.h"
#include "novels/sources/BookSourceImportState.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using yj::test::FakeResponse;

namespace {

// Builds the JSON text of one source with just the rules these imports need. The arguments go in
// unescaped, so a name or address must hold no quote or backslash unless it is already escaped.
// The extra text lands right before the closing brace and must bring its own leading comma, as
// `,"header":"<js>x</js>"` does.
QString sourceJson(const QString &name, const QString &url, const QString &extra = {})
{
    // The three-argument arg() fills all places in one pass, so a percent sign and digit inside a
    // name or address would not be replaced a second time.
    return QStringLiteral(R"({"bookSourceName":"%1","bookSourceUrl":"%2","enabled":true,"searchUrl":"/s?k={{key}}",)"
                          R"("ruleSearch":{"bookList":"li"},"ruleToc":{"chapterList":"dd"},"ruleBookInfo":{},)"
                          R"("ruleContent":{"content":"p"},"ruleExplore":{}%3})")
        .arg(name, url, extra);
}

// Each test gets the novel fixture and a fake site with a few tiny lists. The clipboard, dialog
// history, link settings and navigator are shared by the whole process, so SetUp and TearDown
// reset them to keep the tests independent of their order.
class SourceImportPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The channel registry outlives a single test, so the clipboard channel is registered only
        // if no earlier test has done it.
        auto &channels = MessageChannelRegistry::instance();
        if (!channels.hasChannel("clipboard"))
            ClipboardChannel::registerWith(channels);
        QGuiApplication::clipboard()->clear();
        DialogService::instance().clearHistory();
        site.install();
        site.serve(QStringLiteral("/list.json"),
                   ('[' + sourceJson(q("甲"), QStringLiteral("http://a")) + ',' + sourceJson(q("乙"), QStringLiteral("http://b"))
                    + ']').toUtf8());
        // The second source carries a script in its header. The parse filters it out and logs it
        // by its address, so one of the two sources is stored.
        site.serve(QStringLiteral("/mixed.json"),
                   ('[' + sourceJson(q("甲"), QStringLiteral("http://a")) + ','
                    + sourceJson(q("脚本"), QStringLiteral("http://js"), QStringLiteral(R"(,"header":"<js>x</js>")")) + ']')
                       .toUtf8());
        // Two names share one address, which shows that the address decides which row a source is
        // stored in.
        site.serve(QStringLiteral("/dup.json"),
                   ('[' + sourceJson(q("前"), QStringLiteral("http://same")) + ',' + sourceJson(q("后"), QStringLiteral("http://same"))
                    + ']').toUtf8());
        site.serve(QStringLiteral("/notjson.txt"), "hello");
        // The line break before the object matters: the same kind of object without it is accepted
        // from the clipboard, while this one is refused as a wrong format.
        site.serve(QStringLiteral("/blank.json"), ("\n" + sourceJson(q("空"), QStringLiteral("http://blank"))).toUtf8());
        // The recommended address lives in the global settings. It is set here because the fake
        // site's address is known only at run time, and TearDown clears it again.
        ConfigGlobals::instance().novelLinksRef().recommendedSourcesUrl = site.url(QStringLiteral("/list.json"));
    }
    void TearDown() override
    {
        ConfigGlobals::instance().novelLinksRef().recommendedSourcesUrl.clear();
        Navigator::instance().reset();
    }

    // Runs the event loop until no import of the page is left, for at most 60 s. A time-out is
    // recorded as a failure but does not end the test, so the checks after it still print the log.
    void waitIdle(BookSourceImportState &page)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 60000));
    }
    // Gives the stored names in the order the database loads them; the expected lists rely on that
    // order.
    QStringList names()
    {
        QStringList out;
        for (const BookSourceBean &s : NovelDatabase::instance().loadSources())
            out << s.bookSourceName;
        return out;
    }

    yj::test::NovelFixture fixture;
    yj::test::FakeBookSite site;
};

} // namespace

// The link field's imports, line by line as the log panel shows them.
TEST_F(SourceImportPageTest, LinkImportLogs)
{
    // Nothing is expected to listen on port 1 of the local host, so this stands for an address
    // that cannot be reached.
    const QString dead = QStringLiteral("http://127.0.0.1:1/list.json");
    struct Case {
        const char *name;
        QString link;
        QString log; // "…" ends a line matched by its start
        QStringList stored;
    };
    // In the logs "%1" stands for the site's base address, which is filled in before comparing.
    // Each log ends with a line break, so splitting yields an empty last element: the valid list
    // has nine lines and therefore ten elements.
    const QList<Case> cases = {
        {"valid list", site.url(QStringLiteral("/list.json")),
         q("网络请求成功->%1/list.json\n---解析---\n[兼容]->【甲 】http://a\n[兼容]->【乙 】http://b\n---解析结束---\n"
           "准备更新数据库:数量2\n更新数据:http://a\n更新数据:http://b\n更新数据库结束:更新数量2\n"),
         {q("甲"), q("乙")}},
        {"not json", site.url(QStringLiteral("/notjson.txt")),
         q("网络请求成功->%1/notjson.txt\n---解析---\njson解析异常:…\n准备更新数据库:数量0\n更新数据库结束:更新数量0\n"), {}},
        {"mixed", site.url(QStringLiteral("/mixed.json")),
         q("网络请求成功->%1/mixed.json\n---解析---\n[兼容]->【甲 】http://a\n[x不兼容过滤]->http://js\n---解析结束---\n"
           "准备更新数据库:数量1\n更新数据:http://a\n更新数据库结束:更新数量1\n"),
         {q("甲")}},
        {"duplicate address: the later wins, both count", site.url(QStringLiteral("/dup.json")),
         q("网络请求成功->%1/dup.json\n---解析---\n[兼容]->【前 】http://same\n[兼容]->【后 】http://same\n---解析结束---\n"
           "准备更新数据库:数量2\n更新数据:http://same\n更新数据:http://same\n更新数据库结束:更新数量2\n"),
         {q("后")}},
        {"a { after a line break", site.url(QStringLiteral("/blank.json")),
         q("网络请求成功->%1/blank.json\n网络请求异常->%1/blank.json\n书源格式错误…\n"), {}},
        {"dead address", dead, q("网络请求异常->") + dead + q("\n…\n"), {}},
        {"not http", QStringLiteral("file:///etc/passwd"), q("网络请求异常->file:///etc/passwd\n不支持的链接:…\n"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows of the case before would otherwise show up in the
        // stored names.
        NovelDatabase::instance().connection().exec(QStringLiteral("DELETE FROM book_sources"));
        BookSourceImportState page;
        page.setSourceLinkField(c.link);
        page.importAction();
        waitIdle(page);
        const QStringList want = QString(c.log).replace(QStringLiteral("%1"), site.base()).split(QLatin1Char('\n'));
        const QStringList got = page.importLog().split(QLatin1Char('\n'));
        // The sizes must agree before the loop indexes both lists by the same position; a missing
        // or additional line stops here with the whole log.
        ASSERT_EQ(got.size(), want.size()) << page.importLog().toStdString();
        for (qsizetype i = 0; i < want.size(); ++i) {
            if (want[i].endsWith(q("…")))
                EXPECT_TRUE(got[i].startsWith(want[i].chopped(1))) << got[i].toStdString();
            else
                EXPECT_EQ(got[i], want[i]);
        }
        EXPECT_EQ(names(), c.stored);
        // Even the failing links are reported in the log alone, without a dialog.
        EXPECT_TRUE(DialogService::instance().history().isEmpty());
    }
}

// A link gets 30 s in all: an answer that trickles in without a pause long
// enough for the receive time-out is still cut off.
TEST_F(SourceImportPageTest, ALinkImportGetsThirtySecondsInAll)
{
    // The scale shortens the waits, so the 30 s limit can be reached without the test taking that
    // long.
    yj::test::ScopedClockScale fast(0.01);
    const QString link = site.url(QStringLiteral("/trickle.json"));
    const QByteArray list = '[' + sourceJson(q("慢"), QStringLiteral("http://slow")).toUtf8() + ']';
    site.fake.route(QStringLiteral("/trickle.json"), FakeResponse::text(list).withDrip(8, 50));
    BookSourceImportState page;
    page.setSourceLinkField(link);
    page.importAction();
    waitIdle(page);
    EXPECT_TRUE(page.importLog().startsWith(q("网络请求异常->") + link + q("\n服务器响应超时"))) << page.importLog().toStdString();
    EXPECT_TRUE(names().isEmpty());
    // The log shows only that a time-out came. This pins its length, since the clock keeps the
    // durations it was asked for and the import's own constant must be among them.
    EXPECT_TRUE(Clock::requested().contains(ImportFetchTimeoutMs));
}

// The clipboard: a link (no blank in front) is imported from, text is parsed,
// nothing is a failure line; busy ends in every case.
TEST_F(SourceImportPageTest, ClipboardImports)
{
    const QString link = site.url(QStringLiteral("/list.json"));
    // Balanced brackets, 100,000 of each, so the text is well-formed and only its depth can be the
    // reason for refusing it.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    struct Case {
        const char *name;
        // No value means the clipboard is cleared, which differs from holding a text that cannot
        // be parsed.
        std::optional<QString> clipboard;
        QString logStart;
        // Only a recognised link is written into the link field. Pasted JSON and refused text
        // leave it empty.
        QString field;
        qsizetype stored;
    };
    const QList<Case> cases = {
        {"empty clipboard", std::nullopt, q("剪切板解析异常->\n剪切板没有文本\n"), QString(), 0},
        {"a link", link, q("网络请求成功->") + link + q("\n---解析---\n"), link, 2},
        {"a blank before the link: parsed as JSON", QLatin1Char(' ') + link, q("---解析---\njson解析异常:"), QString(), 0},
        {"JSON text", sourceJson(q("贴"), QStringLiteral("http://paste")), q("---解析---\n[兼容]->【贴 】http://paste\n"), QString(), 1},
        {"a list holding a number", QStringLiteral("[1]"), q("剪切板解析异常->\n书源格式错误"), QString(), 0},
        {"a source without enabled: the importer's own line", q(R"({"bookSourceName":"缺","bookSourceUrl":"http://lack"})"),
         q("---解析---\njson解析异常:类型错误"), QString(), 0},
        // Nesting deeper than any source is refused as unreadable JSON, not by
        // running out of stack while the value is checked.
        {"a source nested 100,000 deep", q(R"({"bookSourceUrl":"http://deep","x":)") + deep + QLatin1Char('}'),
         q("---解析---\njson解析异常:嵌套超过"), QString(), 0},
        {"a list whose source is nested 100,000 deep", q(R"([{"bookSourceUrl":)") + deep + q("}]"),
         q("---解析---\njson解析异常:嵌套超过"), QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NovelDatabase::instance().connection().exec(QStringLiteral("DELETE FROM book_sources"));
        if (c.clipboard)
            QGuiApplication::clipboard()->setText(*c.clipboard);
        else
            QGuiApplication::clipboard()->clear();
        BookSourceImportState page;
        page.importClipboardAction();
        waitIdle(page);
        // Only the start is compared, because the parser's own message and the database lines
        // follow it.
        EXPECT_TRUE(page.importLog().startsWith(c.logStart)) << page.importLog().toStdString();
        EXPECT_EQ(page.sourceLinkField(), c.field);
        EXPECT_EQ(NovelDatabase::instance().loadSources().size(), c.stored);
    }
}

// "导入" on a blank field opens the help and fetches nothing; "使用推荐书源"
// imports the recommended list; "关闭" and a dismissal do nothing more.
TEST_F(SourceImportPageTest, BlankImportOpensHelpWhoseUseImportsTheRecommendedList)
{
    BookSourceImportState page;
    page.setSourceLinkField(QStringLiteral("  \t"));
    // The order matters: a dismissal and "done" leave the field blank, so the next round opens the
    // help again. "use" fills the field and starts an import, so it has to come last.
    for (const char *answer : {"", "done", "use"}) {
        SCOPED_TRACE(answer);
        page.importAction();
        ASSERT_FALSE(DialogService::instance().history().isEmpty());
        const DialogService::Request help = DialogService::instance().history().last();
        EXPECT_EQ(help.message, QString::fromLatin1(BookSourceImportState::HelpDialogPage));
        // Checked before the help is answered, so opening it alone must neither start an import
        // nor send a request, in the third round too.
        EXPECT_FALSE(page.busy());
        EXPECT_TRUE(site.fake.requests().isEmpty());
        if (QByteArray(answer).isEmpty())
            DialogService::instance().dismiss(help.id);
        else
            DialogService::instance().answer(help.id, QString::fromLatin1(answer));
        // Lets the page receive the answer before the next round or the checks below look at its
        // state.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(page.sourceLinkField(), site.url(QStringLiteral("/list.json")));
    // The import has been started but its fetch has not come back yet, so the page is busy until
    // waitIdle has run the event loop.
    EXPECT_TRUE(page.busy());
    waitIdle(page);
    EXPECT_EQ(names(), (QStringList{q("甲"), q("乙")}));

    // "推荐源" does the same without the dialog.
    BookSourceImportState other;
    other.importRecommendedAction();
    waitIdle(other);
    EXPECT_TRUE(other.importLog().startsWith(q("网络请求成功->") + site.url(QStringLiteral("/list.json"))));
}

// Two imports at once: the spinner stays until both have ended.
TEST_F(SourceImportPageTest, BusyLastsUntilEveryImportEnded)
{
    // This request gets no answer, so its import is still open when the quick one ends.
    site.fake.route(QStringLiteral("/slow.json"), yj::test::FakeResponse::hanging());
    BookSourceImportState page;
    page.setSourceLinkField(site.url(QStringLiteral("/slow.json")));
    page.importAction();
    // The field is changed while the first import runs. Both links are imported, so the page must
    // count running imports and not keep a single flag.
    page.setSourceLinkField(site.url(QStringLiteral("/list.json")));
    page.importAction();
    // The spy can be set up after both starts because the fetches finish only once wait() runs the
    // event loop.
    QSignalSpy finished(&page, &BookSourceImportState::importFinished);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(page.busy()) << "the slow import still runs";
    EXPECT_TRUE(page.importLog().contains(q("[兼容]->【乙 】http://b")));
}
