// yj-reader-demo: the reader page on a stored demo book, for a person to page
// through (not the product). The book has eight multi-page chapters stored
// under two sources, so changing the source works offline; the third
// chapter's text is missing on the first source (a failed page, 重新加载).
//
//   yj-reader-demo [--size 390x844] [--shot <folder>]
//
// --shot writes reader-demo.png once the first page shows, then quits (used
// under xvfb-run to look at the page in a real window).

#include "QmlPageHarness.h"
#include "TempAppFolders.h"
#include "novels/database/NovelDatabase.h"

#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QTimer>

using namespace yj;
using namespace yj::novels;

namespace {

// Stores one enabled source whose rules are empty JSON objects, and returns the id of the new row.
qint64 addSource(const QString &name, const QString &url)
{
    QSqlQuery q(NovelDatabase::instance().connection());
    q.prepare(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled, searchUrl, ruleToc, "
                             "ruleExplore, ruleSearch, ruleBookInfo, ruleContent) "
                             "VALUES (?, ?, 1, '/s', '{}', '{}', '{}', '{}', '{}')"));
    q.addBindValue(name);
    q.addBindValue(url);
    q.exec();
    return q.lastInsertId().toLongLong();
}

// Works in two passes: the first stores the sources and the book, the second writes eight chapters
// under each source. Returns the id of the book.
qint64 storeDemoBook()
{
    auto &db = NovelDatabase::instance();
    const QList<std::pair<QString, QString>> sources = {{QStringLiteral("演示书源"), QStringLiteral("http://127.0.0.1:9")},
                                                        {QStringLiteral("备用书源"), QStringLiteral("http://127.0.0.1:10")}};
    qint64 bookId = -1;
    QList<qint64> sourceIds;
    for (const auto &[name, url] : sources) {
        // Both hits carry the same name and author and differ in address and source. The second
        // pass uses one book id for both sources, so the upsert has to recognise them as one book.
        BookInfoBean hit;
        hit.name = QStringLiteral("山中夜行");
        hit.author = QStringLiteral("佚名");
        hit.intro = QStringLiteral("一个人在山里走夜路的故事。");
        hit.bookUrl = url + QStringLiteral("/book/1");
        // The source row comes first because the hit needs its id.
        hit.sourceId = addSource(name, url);
        sourceIds.append(hit.sourceId);
        bookId = db.upsertSearchedBook(hit);
    }
    for (int s = 0; s < sourceIds.size(); ++s) {
        // loadChapters below is given only the book, so the current source must be switched first
        // for it to return this source's chapters.
        db.setCurrentSource(bookId, sourceIds[s]);
        QList<BookChapterBean> chapters;
        for (int i = 0; i < 8; ++i) {
            BookChapterBean c;
            c.bookId = bookId;
            c.sourceId = sourceIds[s];
            c.name = QStringLiteral("第%1章 %2").arg(i + 1).arg(s == 0 ? QStringLiteral("山路") : QStringLiteral("夜行"));
            c.url = sources[s].second + QStringLiteral("/c/%1").arg(i);
            chapters.append(c);
        }
        db.insertChapters(chapters);
        int index = 0;
        // The chapters are read back because storeChapterText needs their database ids, which the
        // beans built above do not have.
        for (const auto &c : db.loadChapters(bookId)) {
            // The counter moves only for the first source, as && stops early for the second. Index
            // 2, the third chapter, is left without text there, while the second source gets all
            // eight.
            if (s == 0 && index++ == 2)
                continue; // fetched from a closed port: the failed page
            QString text;
            // Sixty paragraphs make a chapter long enough to spread over several pages.
            for (int p = 0; p < 60; ++p)
                text += QStringLiteral("%1，第%2段。夜色渐深，山间的风带着松针的气味吹过石阶，他提着灯慢慢往上走，"
                                       "心里想着明天的事情。远处的村子里偶尔传来几声犬吠。\n")
                            .arg(c.name.value_or(QString()))
                            .arg(p + 1);
            db.storeChapterText(c.id, text);
        }
    }
    // The loop ends on the second source; the reader should open on the first, which has the
    // failed page.
    db.setCurrentSource(bookId, sourceIds[0]);
    return bookId;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size, WxH."), QStringLiteral("size"),
                                  QStringLiteral("390x844"));
    QCommandLineOption shotOption(QStringLiteral("shot"), QStringLiteral("Write a screenshot there and quit."),
                                  QStringLiteral("folder"));
    parser.addOptions({sizeOption, shotOption});
    parser.process(app);
    const QStringList wh = parser.value(sizeOption).split(QLatin1Char('x'));
    // Each side falls back by itself when it is missing, not a number or not positive: "1024"
    // gives 1024x844, and "0x600" gives 390x600.
    const QSize size(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 390, wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 844);
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));

    // Created before the first use of the database and kept until main returns.
    test::TempAppFolders folders;
    const qint64 bookId = storeDemoBook();
    defaultDisplayConfig() = NovelDatabase::instance().loadDisplayConfig();
    test::QmlPageHarness harness;
    // The id goes in as a double because QML numbers are doubles; row ids of this size pass
    // exactly.
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")),
                                     {{QStringLiteral("bookId"), double(bookId)}}, size);
    if (!page)
        return 1;
    harness.addOverlayRoutes();
    harness.window()->setTitle(QStringLiteral("云笺 · 阅读演示"));
    harness.window()->show();

    // The exit code tells how a shot went: 0 when it was taken, 1 when the page did not load, 2
    // when no chapter title came within 30 seconds.
    if (parser.isSet(shotOption)) {
        qputenv("YJ_SCREENSHOT_DIR", parser.value(shotOption).toLocal8Bit());
        auto *poll = new QTimer(&app);
        // A chapter title is the sign that the reader has something to show. The pointer poll is
        // captured by value because the variable goes out of scope with this block, long before
        // the timer fires in app.exec(); the objects captured by reference live until main ends.
        QObject::connect(poll, &QTimer::timeout, &app, [&, poll] {
            if (page->property("chapterTitle").toString().isEmpty())
                return;
            poll->stop();
            // Half a second more lets the window draw the page before it is captured.
            QTimer::singleShot(500, &app, [&] {
                harness.screenshot(QStringLiteral("reader-demo"));
                app.quit();
            });
        });
        poll->start(100);
        // Without this limit a page that never gets a title would leave an unattended run hanging.
        QTimer::singleShot(30000, &app, [&] { app.exit(2); });
    }
    return app.exec();
}
