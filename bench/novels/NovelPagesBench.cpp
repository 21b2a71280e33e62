// Novel pages.
//
// BM_SearchPageRebuilds: the search page's state over the core's round of 20
// sources (10 distinct books each, 200 in all, answering after 200 ms on a
// server thread). Counters: rebuilds (bursts of model signals in one turn of
// the loop), the shortest gap between two rebuilds (at least 500 ms: the list
// never changes per hit), rows shown at the end, and the longest stall of the
// UI loop while the answers are parsed and stored.
// BM_ShelfFirstFrame: 200 shelf books with 300 stored chapters each (60,000):
// the bookshelf page created in an offscreen window, its shelf query and model
// fill, up to its first drawn frame.

#include "../StallProbe.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/views/NetworkPosterProvider.h"
#include "novels/database/NovelDatabase.h"
#include "ShelfFixture.h"
#include "novels/pages/BookSearchState.h"
#include "novels/search/BookSearcher.h"
#include "platform/threads/WorkerPriority.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace yj;
using namespace yj::novels;

namespace {

// The selectors name the tags and classes that distinctBooksPage writes, so the two must change
// together: if the book or name selector stops matching, the check for 200 rows fails.
const char *const PageSearchRules
    = R"({"bookList":"@css:div.book","name":"@css:h3.name a@text","author":"@css:.author@text","intro":"@css:.intro@text","bookUrl":"@css:h3.name a@href","coverUrl":"@css:img.cover@src"})";

// Points the databases folder at a temporary directory for the time of one benchmark. Declare it
// before anything that uses the database, so that it is destroyed last.
class PageFolders {
public:
    // The setting is changed before the database is closed, so that whatever opens it next finds
    // the new folder and not the one used before.
    PageFolders()
    {
        FrameSettings::instance().setValue(settings_keys::DatabasesDir, m_tmp.filePath("databases"));
        NovelDatabase::closeForTests();
    }
    ~PageFolders()
    {
        // The body of a destructor runs before its members are destroyed, so the database is
        // closed while the temporary directory still exists.
        NovelDatabase::closeForTests();
        FrameSettings::instance().resetToDefaults();
    }

private:
    QTemporaryDir m_tmp;
};

// Site and book number both go into the name, so no two sources share a book: site 3, book 7 is
// "书3号7" with the link /b/3_7.html. The state may merge equal books without the count falling
// below 200.
QByteArray distinctBooksPage(int site)
{
    QString html = QStringLiteral("<html><body><div class=\"list\">");
    for (int b = 0; b < 10; ++b)
        html += QStringLiteral("<div class=\"book\"><img class=\"cover\" src=\"/cover/%1.jpg\"><h3 class=\"name\"><a href=\"/b/%1_%2.html\">"
                               "书%1号%2</a></h3><span class=\"author\">作者%1</span><p class=\"intro\">%3</p></div>\n")
                    .arg(site)
                    .arg(b)
                    .arg(QString(60, QChar(0x8BF4)));
    return (html + QStringLiteral("</div></body></html>")).toUtf8();
}

// The fake server must be created, used and destroyed on one thread. m_anchor lives on that
// thread, so a function invoked on it runs there, while the blocking connection makes the caller
// wait. Calling these methods from the server thread itself would deadlock.
class SiteThread {
public:
    SiteThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        // Below the UI thread, as the application's own workers run.
        QMetaObject::invokeMethod(&m_anchor, [] { lowerThreadPriority(); }, Qt::BlockingQueuedConnection);
    }
    ~SiteThread()
    {
        // The server goes while its thread still runs an event loop. After quit() nothing would
        // take the queued call, and the blocking wait would not end.
        QMetaObject::invokeMethod(&m_anchor, [&] { m_fake.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // The wait makes m_fake ready when it is read below and keeps the captured reference valid.
    // The object stays the owner of the returned pointer, and a second call would destroy the
    // server behind the first one.
    test::LoopbackFake *start()
    {
        QMetaObject::invokeMethod(
            &m_anchor,
            [&] {
                m_fake = std::make_unique<test::LoopbackFake>();
                for (int s = 0; s < 20; ++s)
                    m_fake->route(QStringLiteral("/s%1").arg(s), test::FakeResponse::html(distinctBooksPage(s)).withDelay(200));
            },
            Qt::BlockingQueuedConnection);
        return m_fake.get();
    }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<test::LoopbackFake> m_fake;
};

void BM_SearchPageRebuilds(benchmark::State &state)
{
    PageFolders folders;
    SiteThread server;
    test::LoopbackFake *site = server.start();
    QList<BookSourceBean> sources;
    for (int s = 0; s < 20; ++s) {
        Json m = Json::object();
        m["bookSourceName"] = "源" + std::to_string(s);
        m["bookSourceUrl"] = site->url(QStringLiteral("/site%1").arg(s)).toStdString();
        m["enabled"] = true;
        // arg() fills in %1 alone, so {{key}} stays in the stored address as the place for the
        // search word.
        m["searchUrl"] = site->url(QStringLiteral("/s%1?k={{key}}").arg(s)).toStdString();
        m["ruleSearch"] = Json::parse(PageSearchRules);
        sources << BookSourceBean::fromMap(m);
    }
    // The page is handed only the search word, so the sources have to be in the database before it
    // starts.
    NovelDatabase::instance().saveBookSources(sources, [](const QString &) {});

    int rebuilds = 0, rows = 0;
    // A start value above any real gap. It is the minimum over all iterations and stays at 1e9 if
    // none had two bursts, while rebuilds and rows keep the values of the last iteration.
    double minGapMs = 1e9;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        BookSearchState page;
        page.setFieldText(QStringLiteral("书"));
        QElapsedTimer clock;
        qint64 lastBurst = -1;
        int bursts = 0;
        // Counts a signal as a new burst when at least 2 ms have passed since the last burst
        // began. Signals at 700, 701 and 1250 ms make two bursts: 701 is dropped, and 1250 records
        // a gap of 550 ms, measured from start to start.
        auto onChange = [&] {
            const qint64 now = clock.elapsed();
            if (lastBurst >= 0 && now - lastBurst < 2)
                return; // the same rebuild
            if (lastBurst >= 0)
                minGapMs = std::min(minGapMs, double(now - lastBurst));
            lastBurst = now;
            ++bursts;
        };
        QAbstractItemModel *model = page.results();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, onChange);
        QObject::connect(model, &QAbstractItemModel::dataChanged, onChange);
        QObject::connect(model, &QAbstractItemModel::modelReset, onChange);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, onChange);
        clock.start();
        // waitFor spins the event loop until the search task ends, so the model's signals and the
        // answers are handled inside the watched span.
        stalls.watch([&] { QCoro::waitFor(page.startBookSearch()); });
        state.SetIterationTime(stalls.lastMs() / 1e3);
        rebuilds = bursts;
        rows = page.resultCount();
        // 20 sources with 10 books each: a source that fails or a book that is lost shows up here,
        // so a faster but incomplete round does not pass as a result.
        if (rows != 200)
            state.SkipWithError("not 200 rows");
    }
    state.counters["rebuilds"] = rebuilds;
    state.counters["min_gap_between_rebuilds_ms"] = minGapMs;
    state.counters["rows"] = rows;
    stalls.report(state);
}
BENCHMARK(BM_SearchPageRebuilds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShelfFirstFrame(benchmark::State &state)
{
    PageFolders folders;
    // The chapter names run from 100 to 149 and repeat after 50 books: book 73 gets "第123章 标题".
    // The numbers stay within the 300 chapters of a book.
    yj::novels::bench::storeShelf(200, 300, [](int b) { return QStringLiteral("第%1章 标题").arg(100 + b % 50); });
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    registerImageProviders(engine);
    double createMs = 0;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        QQuickWindow window;
        window.resize(390, 844);
        bool drawn = false;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { drawn = true; }, Qt::DirectConnection);
        QElapsedTimer clock;
        // The window already exists at this point, so the measured time starts with loading the
        // component and leaves out making the window.
        clock.start();
        std::unique_ptr<QQmlComponent> component;
        std::unique_ptr<QObject> page;
        stalls.whole([&] { // the page is made in one go on the UI thread
            component = std::make_unique<QQmlComponent>(&engine, QUrl(QStringLiteral("qrc:/Yunjian/Novels/pages/BookshelfPage.qml")));
            page.reset(component->create());
        });
        createMs += stalls.lastMs(); // the page with its shelf query and model fill
        auto *item = qobject_cast<QQuickItem *>(page.get());
        // create() gives null when the QML does not load, and the cast gives null for a root that
        // is not an item. Leaving the loop destroys the page before its component and window, the
        // reverse of their declaration.
        if (!item) {
            state.SkipWithError(qPrintable(component->errorString()));
            break;
        }
        // This sets the visual parent only. The unique_ptr remains the owner, which is why the
        // page is reset before the window goes.
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(390, 844));
        window.show();
        // The limit of 5 s, counted from before the page was made, keeps a platform that draws no
        // frame from hanging the run.
        while (!drawn && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        // Destroyed after the time is taken, so the teardown is not part of the result.
        page.reset();
    }
    state.counters["create_and_query_ms"] = createMs / double(state.iterations());
    stalls.report(state);
}
BENCHMARK(BM_ShelfFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
