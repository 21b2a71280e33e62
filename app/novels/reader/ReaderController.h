#pragma once

#include "novels/reader/ReaderPageCache.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace yj::novels {

// What the reader view reads and writes outside itself; the defaults use
// yuedu.db, the chapter-list fetcher and the chapter-text service.
struct ReaderServices {
    std::function<std::optional<BookInfoBean>(qint64 bookId)> loadBook;
    std::function<std::optional<BookInfoBean>(qint64 bookId)> loadBookWithSource;
    // Runs on the database thread: a long list takes longer than a frame.
    std::function<QList<BookChapterBean>(qint64 bookId)> loadStoredChapters;
    std::function<QCoro::Task<QList<BookChapterBean>>(qint64 bookId, std::function<void(const QString &)> onTaskId)>
        fetchChapters;
    std::function<void(const QString &taskId)> cancelFetch;
    std::function<QCoro::Task<QString>(qint64 chapterId, std::optional<qint64> nextId, bool forceNetwork)> chapterText;
    std::function<void(qint64 bookId, const OptText &chapterName, qint64 page)> saveProgress;

    static ReaderServices standard();
};

// The reader view: the book's chapters and a page view over global indices
// into which chapters are laid out as the reader reaches their edges.
class ReaderController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bookId READ bookIdReal WRITE setBookIdReal)
    Q_PROPERTY(QString chapterName READ chapterNameText WRITE setChapterNameText)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(double firstPageIndex READ firstPageIndexReal NOTIFY pagesChanged)
    Q_PROPERTY(int revision READ revision NOTIFY pagesChanged)
public:
    static constexpr qint64 BaseIndex = ReaderPageCache::BaseIndex;
    static constexpr int LoadOutOfRange = -2;
    static constexpr int LoadFailed = -1;
    static constexpr int LoadStale = -3;

    ReaderController(qint64 bookId, OptText chapterName, ReaderServices services = ReaderServices::standard(),
                     QObject *parent = nullptr);
    // From QML: set bookId (and chapterName, "" for the last-read chapter), then begin().
    explicit ReaderController(QObject *parent = nullptr);
    ~ReaderController() override;
    Q_INVOKABLE void begin() { start(); }
    // The view is being replaced: stops listening and drops its pages now,
    // before the next view starts (destruction would do it later).
    Q_INVOKABLE void stop() { dispose(); }
    // The reader page's orientation rule (on start, after 阅读设置) and its release.
    Q_INVOKABLE void applyOrientation() const;
    Q_INVOKABLE void releaseOrientation() const;
    double bookIdReal() const { return double(m_bookId); }
    void setBookIdReal(double id) { m_bookId = qint64(id); }
    QString chapterNameText() const { return m_chapterName.value_or(QString()); }
    void setChapterNameText(const QString &name) { m_chapterName = name.isEmpty() ? OptText() : OptText(name); }

    // Initialisation: clears the page cache, registers the listeners and
    // starts the reader 400 ms later.
    void start();
    // The page area's size, once laid out (until then nothing starts).
    Q_INVOKABLE void setPageAreaSize(double width, double height);
    // The page view's current (fractional) page.
    Q_INVOKABLE void setViewPage(double page);
    // The page view settled on an index: the page-change handler runs 500 ms later.
    Q_INVOKABLE void viewIndexChanged(double index);
    Q_INVOKABLE QVariantMap entryInfo(double index) const;
    Q_INVOKABLE bool reachable(double index) const;
    Q_INVOKABLE bool isEndPage(double index) const { return qint64(index) < m_firstPageIndex; }

    QCoro::Task<void> startReader();
    // Lays a chapter out into pages at startIndex. A forward load returns once
    // `wantEntries` entries (or all there are) are placed and lays out the
    // rest after, placing it as it comes; a backward one returns when all are
    // placed. Returns the pages laid out by then.
    QCoro::Task<int> loadChapterIntoPages(int chapterIndex, qint64 startIndex, bool backward, bool forceNetwork = false,
                                          int wantEntries = 1);
    void onReaderPageChanged(qint64 index);
    QCoro::Task<void> goToPreviousChapter();
    QCoro::Task<void> goToNextChapter();
    QCoro::Task<void> reloadCurrentChapter();
    // The chapter list's choice: that chapter's first page, all else dropped.
    Q_INVOKABLE void openChapter(int chapterIndex) { openChapterAt(chapterIndex); }
    QCoro::Task<void> openChapterAt(int chapterIndex);
    // Fills a chapter list with this view's chapters, the current one marked.
    Q_INVOKABLE void fillChapterList(QObject *model) const;
    QCoro::Task<void> retryAt(qint64 index);
    void turnPage(int delta);

    QString statusText() const { return m_statusText; }
    qint64 firstPageIndex() const { return m_firstPageIndex; }
    double firstPageIndexReal() const { return double(m_firstPageIndex); }
    int revision() const { return m_revision; }
    int currentChapterIndex() const { return m_currentChapterIndex; }
    const QList<BookChapterBean> &chapters() const { return m_chapters; }
    const std::optional<BookInfoBean> &book() const { return m_book; }
    double viewPage() const { return m_viewPage; }
    bool animPage() const;

signals:
    void statusTextChanged();
    void pagesChanged();
    // The page view moves to an index, animated over 300 ms or at once.
    void moveRequested(double index, bool animated);

private:
    struct ChapterLayout;
    // Pages laid out before the first entries are placed, at least.
    static constexpr int FirstLayoutPages = 8;
    // Pages laid out per job on the layout thread after that: a chapter
    // dropped meanwhile stops after one such job, and other chapters' jobs
    // take turns with it.
    static constexpr int LayoutBatchPages = 32;

    QCoro::Task<void> finishChapterLayout(std::shared_ptr<ChapterLayout> job);
    void placeLaidOutPages(ChapterLayout &job);
    // The page-change handler's last step: on a chapter's last page (all of
    // it laid out) with nothing after it, the next chapter loads there.
    void loadNextChapterAfter(qint64 index);
    QCoro::Task<void> openStartChapter();
    QCoro::Task<QList<BookChapterBean>> readStoredChapters();
    QCoro::Task<void> runChapterCommand(int delta);
    void setStatus(const QString &text);
    void rebuild();
    void jumpTo(qint64 index);
    void dispose();

    qint64 m_bookId = -1;
    OptText m_chapterName;
    ReaderServices m_services;
    std::optional<BookInfoBean> m_book;
    BookInfoBean m_bookRow;
    QList<BookChapterBean> m_chapters;
    int m_currentChapterIndex = 0;
    qint64 m_openChapterId = -1;
    OptText m_openChapterName;
    qint64 m_openPageNumber = 1;
    QSizeF m_pageAreaSize{-1, -1};
    qint64 m_firstPageIndex = BaseIndex;
    double m_viewPage = BaseIndex;
    QString m_statusText;
    QString m_tocTaskId;
    int m_revision = 0;
    bool m_disposed = false;
    // Chapters the user moved (下一章 +1, 上一章 -1) before the view had its
    // chapter list: the start opens the chapter they lead to.
    bool m_chaptersKnown = false;
    int m_pendingChapterDelta = 0;
};

} // namespace yj::novels
