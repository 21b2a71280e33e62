// Reader page layout.
//
// BM_PaginateChapter/<chars>/<width>/<single>: paginate (BM_Normalize apart) a chapter
// of 3,000, 10,000 or 40,000 characters at 390 x 844 or 820 x 1180, single or
// double page. Counter "pages"; compare with BM_LayOutOnce (the same chapter
// laid out once at the page width) for the cost of the bisection.
// BM_PaintPage: painting one stored page into an image (no layout).
// BM_OpenChapter/<chars>: the reader view opening a chapter of 10,000 or
// 40,000 characters (text at hand, 390 x 844, single page) up to its first
// placed pages; counters: the longest stall of the UI loop (wall and thread
// CPU).
// BM_OpenHugeChapter/1000000: the same for a chapter of 1,000,000 characters:
// the time from its text's arrival to its first pages placed (the rest is
// laid out after them); counters: the pages placed first, the chapter's
// pages and the time until all are placed ("whole_s").
// BM_ReaderStart: the reader view started on a shelved book of 3,000 stored
// chapters in yuedu.db (the standard services; the chapter's text stored), up
// to its placed pages: the chapter list read, the text read, the layout.
// BM_ChapterListRefresh3000: the chapter list "目录" of that book refreshed
// (the stored list shown, a fetch that stores nothing new, the list read
// again), up to its end of loading.

#include "../StallProbe.h"
#include "ShelfFixture.h"
#include "frame/core/FrameSettings.h"
#include "novels/reader/ChapterListController.h"
#include "novels/reader/ReaderController.h"
#include "novels/reader/ReaderPageLayout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace yj::novels;

namespace {

QString chapterOf(int chars)
{
    const QString paragraph = QStringLiteral("夜色渐深，山间的风带着松针的气味吹过石阶，他提着灯慢慢往上走，心里想着明天的事情，"
                                             "远处传来几声犬吠，又很快安静下来。\n");
    QString text;
    while (text.size() < chars)
        text += paragraph;
    text.truncate(chars);
    return text;
}

DisplayConfig configFor(bool single)
{
    DisplayConfig config;
    config.isSinglePage = single ? 1 : 0;
    return config;
}

void BM_PaginateChapter(benchmark::State &state)
{
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    const QString raw = chapterOf(int(state.range(0)));
    const QSizeF area = state.range(1) == 390 ? QSizeF(390, 844) : QSizeF(820, 1180);
    const DisplayConfig config = configFor(state.range(2) == 1);
    size_t pages = 0;
    const PaginationInput input{readerBodyText(normalizeParagraphs(raw, config), config),
                                readerTitleText(QStringLiteral("第一章 山路"), config), pageContentSize(area, config),
                                config.titleMargin};
    for (auto _ : state) {
        pages = paginateChapter(input).size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PaginateChapter)
    ->ArgsProduct({{3000, 10000, 40000}, {390, 820}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_LayOutOnce(benchmark::State &state)
{
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    const DisplayConfig config = configFor(true);
    const QString text = normalizeParagraphs(chapterOf(int(state.range(0))), config);
    for (auto _ : state) {
        ReaderLaidOutText laid(readerBodyText(text, config), 350);
        benchmark::DoNotOptimize(laid.height());
    }
}
BENCHMARK(BM_LayOutOnce)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Normalize(benchmark::State &state)
{
    const QString raw = chapterOf(int(state.range(0)));
    const DisplayConfig config = configFor(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(normalizeParagraphs(raw, config));
}
BENCHMARK(BM_Normalize)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State &state)
{
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    const DisplayConfig config = configFor(true);
    const auto pages = paginateChapter({readerBodyText(normalizeParagraphs(chapterOf(3000), config), config),
                                        readerTitleText(QStringLiteral("第一章"), config), {350, 804}, 0});
    QImage image(390, 844, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        ReaderPagePainter(pages.at(1)).paint(&painter);
    }
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

// Services of a one-chapter book whose text is at hand.
ReaderServices oneChapterBook(const QString &raw)
{
    BookInfoBean row;
    row.id = 1;
    BookChapterBean chapter;
    chapter.id = 10;
    chapter.bookId = 1;
    chapter.name = QStringLiteral("第一章 山路");
    ReaderServices services;
    services.loadBook = [row](qint64) { return std::optional<BookInfoBean>(row); };
    services.loadBookWithSource = services.loadBook;
    services.loadStoredChapters = [chapter](qint64) { return QList<BookChapterBean>{chapter}; };
    services.chapterText = [raw](qint64, std::optional<qint64>, bool) -> QCoro::Task<QString> { co_return raw; };
    services.saveProgress = [](qint64, const OptText &, qint64) {};
    return services;
}

// A reader view started (390 x 844, single page) on a one-chapter book of
// `chars` characters; the display settings come back when it goes.
struct StartedOnOneChapter {
    explicit StartedOnOneChapter(int chars)
        : saved(defaultDisplayConfig())
        , view(1, std::nullopt, (prepare(), oneChapterBook(chapterOf(chars))))
    {
        view.setPageAreaSize(390, 844);
        QCoro::waitFor(view.startReader());
    }
    ~StartedOnOneChapter() { defaultDisplayConfig() = saved; }
    // Whether the chapter at the base is laid out to its end.
    static bool whole()
    {
        const ReaderPageEntry *first = ReaderPageCache::instance().get(ReaderController::BaseIndex);
        return first && first->kind == ReaderPageEntry::Text && !first->moreToCome;
    }
    static void waitForWhole(const QElapsedTimer &since)
    {
        while (!whole() && !since.hasExpired(600000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    static void prepare()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
        defaultDisplayConfig() = configFor(true);
    }

    DisplayConfig saved;
    ReaderController view;
};

void BM_OpenChapter(benchmark::State &state)
{
    StartedOnOneChapter started(int(state.range(0)));
    ReaderController &view = started.view;
    yj::bench::StallRuns stalls;
    QElapsedTimer clock;
    clock.start();
    started.waitForWhole(clock);
    for (auto _ : state) {
        stalls.watch([&] { QCoro::waitFor(view.openChapterAt(0)); });
        const ReaderPageEntry *first = ReaderPageCache::instance().get(ReaderController::BaseIndex);
        if (!first || first->kind != ReaderPageEntry::Text)
            state.SkipWithError("no pages");
        state.PauseTiming();
        started.waitForWhole(clock); // the rest of the chapter, laid out after its first pages
        state.ResumeTiming();
    }
    stalls.report(state);
}
BENCHMARK(BM_OpenChapter)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenHugeChapter(benchmark::State &state)
{
    StartedOnOneChapter started(int(state.range(0)));
    ReaderController &view = started.view;
    auto &cache = ReaderPageCache::instance();
    QElapsedTimer wait;
    wait.start();
    started.waitForWhole(wait); // the start's own layout
    double whole = 0;
    int firstPages = 0, pages = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(view.openChapterAt(0));
        state.PauseTiming();
        const ReaderPageEntry *first = cache.get(ReaderController::BaseIndex);
        if (!first || first->kind != ReaderPageEntry::Text) {
            state.SkipWithError("no pages");
            break;
        }
        firstPages = *first->pageCount;
        started.waitForWhole(clock);
        whole += clock.nsecsElapsed() / 1e9;
        pages = *cache.get(ReaderController::BaseIndex)->pageCount;
        state.ResumeTiming();
    }
    state.counters["first_pages"] = firstPages;
    state.counters["pages"] = pages;
    state.counters["whole_s"] = whole / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_OpenHugeChapter)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReaderStart(benchmark::State &state)
{
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    QTemporaryDir dir;
    yj::FrameSettings::instance().setValue(yj::settings_keys::DatabasesDir, dir.filePath("databases"));
    NovelDatabase::closeForTests();
    const DisplayConfig saved = defaultDisplayConfig();
    defaultDisplayConfig() = configFor(true);
    yj::novels::bench::storeShelf(1, 3000, [](int) { return QStringLiteral("第1500章 标题"); });
    NovelDatabase &db = NovelDatabase::instance();
    const qint64 book = db.loadBookshelf(1).first().bookid;
    for (const BookChapterBean &c : db.loadChapters(book))
        if (c.name == QStringLiteral("第1500章 标题"))
            db.storeChapterText(c.id, chapterOf(10000));
    ReaderServices services = ReaderServices::standard();
    services.saveProgress = [](qint64, const OptText &, qint64) {};
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        ReaderPageCache::instance().clear();
        ReaderController view(book, std::nullopt, services);
        view.setPageAreaSize(390, 844);
        stalls.watch([&] { QCoro::waitFor(view.startReader()); });
        if (view.chapters().size() != 3000 || !ReaderPageCache::instance().get(ReaderController::BaseIndex))
            state.SkipWithError("no pages");
    }
    stalls.report(state);
    defaultDisplayConfig() = saved;
    NovelDatabase::closeForTests();
    yj::FrameSettings::instance().resetToDefaults();
}
BENCHMARK(BM_ReaderStart)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChapterListRefresh3000(benchmark::State &state)
{
    QTemporaryDir dir;
    yj::FrameSettings::instance().setValue(yj::settings_keys::DatabasesDir, dir.filePath("databases"));
    NovelDatabase::closeForTests();
    yj::novels::bench::storeShelf(1, 3000, [](int) { return QStringLiteral("第1500章 标题"); });
    const qint64 book = NovelDatabase::instance().loadBookshelf(1).first().bookid;
    ChapterListServices services = ChapterListServices::standard();
    services.fetchAndStore = [](qint64) -> QCoro::Task<void> { co_return; };
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        ChapterListController list(book, QStringLiteral("第1500章 标题"), services);
        stalls.watch([&] { QCoro::waitFor(list.refreshChapterList()); });
        if (list.count() != 3000)
            state.SkipWithError("wrong chapter count");
    }
    stalls.report(state);
    NovelDatabase::closeForTests();
    yj::FrameSettings::instance().resetToDefaults();
}
BENCHMARK(BM_ChapterListRefresh3000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
