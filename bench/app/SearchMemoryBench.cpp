// Memory of the search page over a visit: the page opened with a title, the
// run to its end, then the page left the way navigation leaves it (the route
// popped: the controllers of its scope closed, the page destroyed).
//
// BM_SearchPageMemory/<case>: case 0 is one API source whose reply is 10 MB
// (20,000 hits with long remarks), case 1 a run of 20 sources giving 100,000
// hits over 50,000 titles. Counters (MB): heap in use (the allocator's
// statistics) and the resident set before the first measured visit, at the
// peak of the visits (sampled every millisecond) and after leaving the last;
// `reply_mb` the size of one run's replies, `peak_over_reply` the growth of
// the heap at the peak divided by it, `after_minus_before_mb` what the visits
// left on the heap, `hit_share` the share of the hits that came in the
// poorest run. The page is visited once before the measured visits, so the
// compiled QML types and the first-use allocations of Qt are part of
// "before". The sites serve from this process: their copies of the replies
// count in the peak (a run over thousands of sites is not measured here, its
// peak being mostly the sites' own connection buffers).
//
// Build without sanitizers: they replace the allocator.

#include "../MemoryProbe.h"
#include "LoopbackSites.h"
#include "catalogue/search/VideoSearchController.h"
#include "catalogue/search/VideoSearchState.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/views/NetworkPosterProvider.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/memory/HeapRelease.h"
#include "platform/navigation/Navigator.h"
#include "platform/threads/WorkerPriority.h"
#include "sources/store/ApiSourceStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace yj;
using Json = nlohmann::ordered_json;

namespace {

struct SearchCase {
    int sources;
    int hosts;       // sources are dealt out over this many sites
    int hitsPerSource;
    int titles;      // hits share titles: hit k of any source is titled k % titles
    int remarkChars; // the length of each hit's remark
};

// One reply of the provide kind; the covers are one small picture under many addresses.
QByteArray providePage(int source, const SearchCase &c, const QString &coverUrl)
{
    const std::string remark(size_t(c.remarkChars), 'r');
    const std::string cover = coverUrl.toStdString();
    Json list = Json::array();
    for (int k = 0; k < c.hitsPerSource; ++k) {
        const int hit = source * c.hitsPerSource + k;
        list.push_back({{"vod_id", hit},
                        {"vod_name", "片名" + std::to_string(hit % c.titles)},
                        {"vod_pic", cover + "?n=" + std::to_string(hit)},
                        {"vod_blurb", remark}});
    }
    return QByteArray::fromStdString(Json{{"list", list}}.dump());
}

QByteArray coverPng()
{
    QImage image(190, 140, QImage::Format_RGB32);
    image.fill(QColor("#3D8BFF"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QCoro::Task<void> insertRows(std::vector<ApiSource> rows)
{
    for (const ApiSource &row : rows)
        co_await ApiSourceStore().insertApiSource(row);
}

// Turns the event loop until `done`; deferred deletions run as they would
// in the application's own loop.
bool spinUntil(const std::function<bool()> &done, int ms = 120000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the posted work left by a page that went: deferred deletions and what
// they queued in turn.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The search page in a window of its own, opened and left through the navigator.
class SearchPageVisit {
public:
    explicit SearchPageVisit(QQmlEngine &engine) : m_engine(engine)
    {
        m_window.resize(390, 844);
        m_window.show();
        auto &nav = Navigator::instance();
        nav.addRoute({"/below", QUrl("qrc:/Yunjian/Frame/UnderDevelopmentPage.qml"), nullptr, RouteKind::Page});
        nav.addRoute({"/sousuo", QUrl("qrc:/Yunjian/Catalogue/VideoSearchPage.qml"), nullptr, RouteKind::Page});
        nav.replaceAll("/below");
    }

    // Opens the page with the title and waits for the run's end. False on failure.
    bool open(const QString &title, const std::function<void()> &note = {})
    {
        const int id = Navigator::instance().push("/sousuo", {{"name", title}});
        QQmlComponent component(&m_engine, QUrl("qrc:/Yunjian/Catalogue/VideoSearchPage.qml"));
        auto *page = qobject_cast<QQuickItem *>(component.createWithInitialProperties({{"routeId", id}}));
        if (!page)
            return false;
        page->setParentItem(m_window.contentItem());
        page->setSize(m_window.size());
        m_page = page;
        m_controller = ControllerRegistry::instance().find<VideoSearchController>();
        if (!m_controller)
            return false;
        QObject::connect(m_controller, &VideoSearchController::groupsChanged, m_controller, [note] {
            if (note)
                note();
        });
        return spinUntil([&] {
            return m_controller && m_controller->searching() && m_controller->isFinished() && m_controller->total() > 0;
        }) && spinUntil([&] { return m_controller->groupModel()->rowCount() > 0; });
    }

    // Leaves it as the back button does: the route goes, its controllers are
    // closed and the stack view lets the page go.
    bool leave()
    {
        const int releases = heapReleaseCount();
        Navigator::instance().pop();
        if (m_page)
            m_page->deleteLater();
        const bool gone = spinUntil([&] { return !m_page && !m_controller; });
        settle();
        // the heap given back once the page went
        return gone && spinUntil([&] { return heapReleaseCount() > releases; }) && backgroundPool().waitForDone(60000);
    }

private:
    QQmlEngine &m_engine;
    QQuickWindow m_window;
    QPointer<QQuickItem> m_page;
    QPointer<VideoSearchController> m_controller;
};

void BM_SearchPageMemory(benchmark::State &state)
{
    static const SearchCase cases[] = {
        {1, 1, 20000, 20000, 480},    // one 10 MB reply
        {20, 20, 5000, 50000, 40},    // 100,000 hits
    };
    const SearchCase &c = cases[state.range(0)];

    QTemporaryDir tmp;
    auto &settings = FrameSettings::instance();
    settings.setValue(settings_keys::DocumentsDir, tmp.filePath("Documents"));
    settings.setValue(settings_keys::DatabasesDir, tmp.filePath("databases"));
    QCoro::waitFor(VideoDatabase::open());

    double replyBytes = 0;
    {
        bench::LoopbackSites sites(8);
        std::vector<test::LoopbackFake *> hosts;
        const QByteArray cover = coverPng();
        for (int i = 0; i < c.hosts; ++i) {
            hosts.push_back(sites.addSite([&](test::LoopbackFake &fake) {
                fake.route("POST", "/error.php", test::FakeResponse::text("ok"));
                fake.route("/cover.png", test::FakeResponse::bytes(cover, "image/png"));
            }));
        }
        settings.setValue(settings_keys::ErrorReportUrl, hosts[0]->url("/error.php"));
        std::vector<ApiSource> rows;
        for (int i = 0; i < c.sources; ++i) {
            test::LoopbackFake *host = hosts[size_t(i % c.hosts)];
            const QByteArray body = providePage(i, c, host->url("/cover.png"));
            replyBytes += double(body.size());
            const QString path = QStringLiteral("/s%1/api.php/provide/vod/").arg(i);
            bench::LoopbackSites::onSiteThread(host, [host, path, body] { host->route(path, test::FakeResponse::text(body)); });
            ApiSource row;
            row.name = QStringLiteral("源%1").arg(i);
            row.searchurl = host->url(path + "?ac=detail&wd=");
            row.searchua = "bench";
            row.detailurl = "http://d.test/?ids=";
            rows.push_back(row);
        }
        QCoro::waitFor(insertRows(std::move(rows)));

        auto engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        registerImageProviders(*engine);
        bench::MemoryFigures figures;
        double hitShare = 1;
        {
            SearchPageVisit visit(*engine);
            // a first visit: QML types compiled, Qt's first-use allocations made
            if (!visit.open(QStringLiteral("片")) || !visit.leave()) {
                state.SkipWithError("the page did not open or close");
                return;
            }
            figures.heapBefore = bench::heapInUseBytes();
            figures.rssBefore = bench::residentBytes();
            for (auto _ : state) {
                bench::MemoryPeak peak;
                peak.start();
                const bool ran = visit.open(QStringLiteral("片"), [&peak] { peak.note(); });
                // (a loaded machine can time a few of ten thousand requests out)
                const int hits = VideoSearchState::instance().resultCount();
                hitShare = std::min(hitShare, double(hits) / double(c.sources * c.hitsPerSource));
                const bool left = ran && visit.leave();
                peak.stop();
                figures.heapPeak = std::max(figures.heapPeak, peak.heapBytes());
                figures.rssPeak = std::max(figures.rssPeak, peak.residentBytes());
                if (!ran || !left || hits == 0) {
                    state.SkipWithError(hits == 0 ? "no hits" : "the page did not open or close");
                    return;
                }
            }
            figures.heapAfter = bench::heapInUseBytes();
            figures.rssAfter = bench::residentBytes();
        }
        figures.report(state);
        constexpr double MB = 1024.0 * 1024.0;
        state.counters["reply_mb"] = replyBytes / MB;
        state.counters["hit_share"] = hitShare;
        state.counters["peak_over_reply"] = (figures.heapPeak - figures.heapBefore) / replyBytes;
        state.counters["after_minus_before_mb"] = (figures.heapAfter - figures.heapBefore) / MB;
    }
    QCoro::waitFor(VideoDatabase::close());
    settings.resetToDefaults();
}
BENCHMARK(BM_SearchPageMemory)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
