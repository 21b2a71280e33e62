/*
 * Backs the controls around the reading view: the book line, display settings, chapter caching,
 * source change and leaving. Display settings are edited in place in the shared
 * defaultDisplayConfig(), which the text and colour getters read back, and a change ends in
 * settingsChanged and restartRequested. Leaving has two paths, runClose and the back guard, and
 * both offer to add a book that is not on the shelf. The controller may be gone when a dialog is
 * answered, so the coroutines hold it through a QPointer or work from local copies.
 */
#include "novels/reader/ReaderPageController.h"

#include "novels/cache/ChapterCacheQueue.h"
#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ReaderController.h"
#include "novels/reader/ReaderOrientation.h"
#include "novels/reader/ReadingSettings.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"

#include <QUrl>

namespace yj::novels {

ReaderPageServices ReaderPageServices::standard()
{
    ReaderPageServices s;
    s.loadBookWithSource = [](qint64 bookId) -> std::optional<BookInfoBean> {
        try {
            return NovelDatabase::instance().loadBookWithSource(bookId, -1);
        } catch (const std::exception &) {
            // A failed read counts as no book, so bookLine stays on its loading text and leaving
            // asks about the shelf.
            return std::nullopt;
        }
    };
    s.addBookToShelf = [](qint64 bookId) { NovelDatabase::instance().addBookToShelf(bookId); };
    s.saveDisplayConfig = [](const DisplayConfig &config) { NovelDatabase::instance().saveDisplayConfig(config); };
    s.cacheChapters = [](qint64 bookId, qint64 afterId, qint64 limit) {
        ChapterCacheQueue::instance().runChapterCache(bookId, afterId, limit); // not awaited
    };
    s.ask = [](const QString &title, const QString &message, const QStringList &buttons, const QStringList &styles) {
        return DialogService::instance().ask(title, message, buttons, true, styles);
    };
    s.openChangeSource = [](qint64 bookId) {
        return DialogService::instance().open(QUrl(QString::fromLatin1(ReaderPageController::ChangeSourcePage)),
                                              {{QStringLiteral("bookId"), double(bookId)}});
    };
    s.popReader = [] { Navigator::instance().pop(); };
    return s;
}

const QList<std::pair<quint32, quint32>> &ReaderPageController::colourPresets()
{
    static const QList<std::pair<quint32, quint32>> presets = {
        {0xFFCCE8CF, 0xFF000000}, {0xFFC8DDD8, 0xFF151920}, {0xFFCFDFCB, 0xFF1F201E}, {0xFFE2D8C9, 0xFF423E35},
        {0xFFE4DDC8, 0xFF423E35}, {0xFF373737, 0xFFCECECE}, {0xFF2A2C37, 0xFFCACCDF}, {0xFF181C22, 0xFF5B5953},
        {0xFFF5F5F5, 0xFF151920}, {0xFFFFFFFF, 0xFF000000},
    };
    return presets;
}

ReaderPageController::ReaderPageController(QObject *parent)
    : ReaderPageController(-1, ReaderPageServices::standard(), parent)
{
}

ReaderPageController::ReaderPageController(qint64 bookId, ReaderPageServices services, QObject *parent)
    : QObject(parent)
    , m_bookId(bookId)
    , m_services(std::move(services))
{
    // The QML constructor passes -1, so nothing is read until setBookIdReal supplies the id. When
    // an id is given here, loadBookWithSource must be set, because it is called without a check.
    if (m_bookId >= 0)
        loadHeaderBook();
}

ReaderPageController::~ReaderPageController()
{
    if (m_guardRoute > 0)
        Navigator::instance().clearBackInterception(m_guardRoute);
}

void ReaderPageController::setBookIdReal(double id)
{
    m_bookId = qint64(id);
    loadHeaderBook();
}

void ReaderPageController::loadHeaderBook()
{
    // One read fills both copies. The header copy supplies the displayed name, while the shelf
    // copy decides in runClose whether to ask, and reloadShelfBook can refresh it alone.
    m_headerBook = m_services.loadBookWithSource(m_bookId);
    m_shelfBook = m_headerBook;
    emit bookChanged();
}

void ReaderPageController::applyOrientation() const
{
    applyReaderOrientation(defaultDisplayConfig().direction);
}

void ReaderPageController::releaseOrientation() const
{
    allowAllOrientations();
}

// Picks up a changed shelf state before runClose tests it; the header copy stays as it was and
// bookChanged is not emitted.
void ReaderPageController::reloadShelfBook()
{
    m_shelfBook = m_services.loadBookWithSource(m_bookId);
}

ReaderController *ReaderPageController::reader() const
{
    return m_reader.data();
}

void ReaderPageController::setReader(ReaderController *reader)
{
    m_reader = reader;
    emit readerChanged();
}

QString ReaderPageController::bookLine() const
{
    if (!m_headerBook)
        return QStringLiteral("获取书籍信息...");
    // A book without an author still gives a full line, for example "name · null".
    return m_headerBook->name.value_or(QStringLiteral("null")) + QStringLiteral(" · ")
        + m_headerBook->author.value_or(QStringLiteral("null"));
}

QString ReaderPageController::fontSizeText() const
{
    return QStringLiteral("字号 ") + realText(defaultDisplayConfig().textSize);
}

QString ReaderPageController::scrollModeText() const
{
    return defaultDisplayConfig().isVertical == 1 ? QStringLiteral("上下滚动") : QStringLiteral("左右翻页");
}

QString ReaderPageController::pageModeText() const
{
    return defaultDisplayConfig().isSinglePage == 1 ? QStringLiteral("单页") : QStringLiteral("双页");
}

bool ReaderPageController::vertical() const
{
    return defaultDisplayConfig().isVertical == 1;
}

QColor ReaderPageController::backgroundColor() const
{
    // The stored colour is read as 0xAARRGGBB; fromRgba keeps the alpha byte, which the plain QRgb
    // constructor of QColor would ignore.
    return QColor::fromRgba(QRgb(quint32(defaultDisplayConfig().backgroundColor)));
}

QColor ReaderPageController::textColor() const
{
    return QColor::fromRgba(QRgb(quint32(defaultDisplayConfig().textColor)));
}

QVariantList ReaderPageController::presets() const
{
    QVariantList out;
    for (const auto &[background, text] : colourPresets())
        out.append(QVariantMap{{QStringLiteral("background"), QColor::fromRgba(background)},
                               {QStringLiteral("text"), QColor::fromRgba(text)}});
    return out;
}

// Callers change defaultDisplayConfig() first, then call this. A failed save is only logged: the
// new values are already in memory, so the page and the reader still take them up.
void ReaderPageController::applyDisplaySettings()
{
    try {
        if (m_services.saveDisplayConfig)
            m_services.saveDisplayConfig(defaultDisplayConfig()); // not awaited, not reported
    } catch (const std::exception &e) {
        qWarning().noquote() << "阅读设置保存失败" << errorText(e);
    }
    emit settingsChanged();
    emit restartRequested(true);
}

bool ReaderPageController::smallerText()
{
    DisplayConfig &config = defaultDisplayConfig();
    // At the lower limit nothing changes, so there is no save and no restart, and false tells the
    // caller so.
    if (!(config.textSize > MinTextSize))
        return false;
    config.textSize -= 1;
    applyDisplaySettings();
    return true;
}

bool ReaderPageController::largerText()
{
    DisplayConfig &config = defaultDisplayConfig();
    if (!(config.textSize < MaxTextSize))
        return false;
    config.textSize += 1;
    applyDisplaySettings();
    return true;
}

void ReaderPageController::toggleScrollMode()
{
    DisplayConfig &config = defaultDisplayConfig();
    // Any value other than 1 counts as off and becomes 1, matching the == 1 tests in the getters.
    config.isVertical = config.isVertical == 1 ? 0 : 1;
    applyDisplaySettings();
}

void ReaderPageController::togglePageMode()
{
    DisplayConfig &config = defaultDisplayConfig();
    config.isSinglePage = config.isSinglePage == 1 ? 0 : 1;
    applyDisplaySettings();
}

void ReaderPageController::applyPreset(int index)
{
    // With ten presets, indices 0 to 9 pass; anything else leaves the colours alone.
    if (index < 0 || index >= colourPresets().size())
        return;
    const auto [background, text] = colourPresets().at(index);
    DisplayConfig &config = defaultDisplayConfig();
    config.backgroundColor = background;
    config.textColor = text;
    // Titles share the preset's text colour, so they stay readable on the new background.
    config.titleColor = text;
    applyDisplaySettings();
}

void ReaderPageController::cache(int entry, double currentChapterId)
{
    // QML hands ids over as doubles. Any negative id becomes -1, the same start value that entry 0
    // passes to cover the whole book.
    const qint64 after = currentChapterId < 0 ? -1 : qint64(currentChapterId);
    if (m_services.cacheChapters) {
        // Entry 0 caches from the start of the book, 1 everything after the current chapter, and 2
        // the next ten chapters. An unknown entry returns before the toast.
        if (entry == 0)
            m_services.cacheChapters(m_bookId, -1, 999999);
        else if (entry == 1)
            m_services.cacheChapters(m_bookId, after, 999999);
        else if (entry == 2)
            m_services.cacheChapters(m_bookId, after, 10);
        else
            return;
    }
    showTextToast(QString::fromUtf8(CacheStartedToast)); // whatever the queue says
}

QCoro::Task<void> ReaderPageController::runChangeSource()
{
    QPointer<ReaderPageController> self(this);
    const QString result = co_await m_services.openChangeSource(m_bookId);
    // An empty result means no source was chosen, so the current reader carries on undisturbed.
    // The pointer test comes first because the members below belong to the controller.
    if (!self || result.isEmpty())
        co_return;
    // The book is read again before the restart is requested, so listeners to the signal find the
    // new header data.
    self->loadHeaderBook();
    emit self->restartRequested(false);
}

void ReaderPageController::openSettings()
{
    auto &nav = Navigator::instance();
    m_settingsRoute = nav.pushPage(QUrl(QString::fromLatin1(SettingsPage)));
    // Without a valid route there is no page whose closing could be waited for, so nothing is
    // connected.
    if (m_settingsRoute <= 0)
        return;
    // The handler has to disconnect itself, but the connection exists only after connect returns;
    // the shared pointer lets the lambda reach the value assigned afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&nav, &Navigator::popped, this, [this, connection](int id, int) {
        // The navigator reports every popped route, so other pages closing must not trigger the
        // restart.
        if (id != m_settingsRoute)
            return;
        disconnect(*connection);
        m_settingsRoute = 0;
        // The direction may have been changed on the settings page, so it is applied before the
        // reader is asked to restart.
        applyReaderOrientation(defaultDisplayConfig().direction);
        emit settingsChanged();
        emit settingsClosed();
        emit restartRequested(true);
    });
}

QCoro::Task<void> ReaderPageController::runClose()
{
    QPointer<ReaderPageController> self(this);
    // A missing book is treated like one that is not on the shelf: the question is asked.
    if (m_shelfBook && m_shelfBook->inbookShelf == 1) {
        m_services.popReader();
        co_return;
    }
    const QString name = m_headerBook && m_headerBook->name ? *m_headerBook->name : QStringLiteral("当前书籍");
    // Copies taken before the wait let the answer be carried out even if this controller is
    // destroyed meanwhile.
    const auto services = m_services;
    const qint64 bookId = m_bookId;
    const QStringList buttons{QStringLiteral("不了"), QStringLiteral("加入书架")};
    const QStringList styles{DialogService::PlainButton, DialogService::StrongButton};
    const QString message = QStringLiteral("是否将《") + name + QStringLiteral("》加入书架？");
    const QString title = QStringLiteral("加入书架");
    QCoro::Task<QString> question = services.ask(title, message, buttons, styles);
    const QString answer = co_await std::move(question);
    // Any other answer, such as a dismissed dialog, leaves the reader open.
    if (answer == QStringLiteral("不了")) {
        services.popReader();
    } else if (answer == QStringLiteral("加入书架")) {
        try {
            services.addBookToShelf(bookId);
        } catch (const std::exception &e) {
            qWarning().noquote() << "加入书架失败" << errorText(e);
        }
        // The reader closes even when adding the book failed; the failure is only logged.
        services.popReader();
    }
}

void ReaderPageController::installBackGuard(int routeId)
{
    if (routeId <= 0)
        return;
    m_guardRoute = routeId;
    QPointer<ReaderPageController> self(this);
    // The callback can outlive the controller, in which case it returns false.
    Navigator::instance().setBackInterception(routeId, [self] { return self && self->interceptBack(); });
}

bool ReaderPageController::interceptBack()
{
    // This path takes the shelf state from the reader's own book, not from m_shelfBook as runClose
    // does. With no reader or no loaded book, the question is asked.
    const std::optional<BookInfoBean> book = m_reader ? m_reader->book() : std::nullopt;
    if (book && book->inbookShelf == 1) {
        qInfo().noquote() << "==========";
        return false;
    }
    // Back pressed again while the question is open is still held, but does not open a second
    // dialog.
    if (!m_asking)
        askAddToShelfOnLeave();
    return true;
}

QCoro::Task<void> ReaderPageController::askAddToShelfOnLeave()
{
    QPointer<ReaderPageController> self(this);
    m_asking = true;
    const auto services = m_services;
    const qint64 bookId = m_bookId;
    const QStringList buttons{QStringLiteral("不了"), QStringLiteral("加入书架")};
    const QString title = QStringLiteral("是否加入书架?");
    const QString message = QStringLiteral("是否将当前阅读加入书架");
    const QStringList styles;
    QCoro::Task<QString> question = services.ask(title, message, buttons, styles);
    const QString answer = co_await std::move(question);
    // Reset for every answer, so after a dismissed dialog the next back press asks again.
    if (self)
        self->m_asking = false;
    if (answer == QStringLiteral("不了")) {
        // The guard goes before the pop; left in place, it would still be answering for a route
        // that is being closed on purpose.
        if (self && self->m_guardRoute > 0)
            Navigator::instance().clearBackInterception(self->m_guardRoute);
        services.popReader();
    } else if (answer == QStringLiteral("加入书架")) {
        try {
            services.addBookToShelf(bookId);
        } catch (const std::exception &e) {
            qWarning().noquote() << "加入书架失败" << errorText(e);
        }
        if (self && self->m_guardRoute > 0)
            Navigator::instance().clearBackInterception(self->m_guardRoute);
        services.popReader();
    }
}

} // namespace yj::novels
