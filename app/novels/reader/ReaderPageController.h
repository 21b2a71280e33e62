#pragma once

#include "novels/reader/ReaderController.h"
#include "novels/records/BookRecords.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace yj::novels {

// What the reader page reads and runs outside itself; the defaults use
// yuedu.db, the chapter-cache queue, the dialogs and the root navigator.
struct ReaderPageServices {
    std::function<std::optional<BookInfoBean>(qint64 bookId)> loadBookWithSource;
    std::function<void(qint64 bookId)> addBookToShelf;
    std::function<void(const DisplayConfig &)> saveDisplayConfig;
    std::function<void(qint64 bookId, qint64 afterId, qint64 limit)> cacheChapters;
    std::function<QCoro::Task<QString>(const QString &title, const QString &message, const QStringList &buttons,
                                       const QStringList &styles)>
        ask;
    // The change-source sheet for the book: its result, "" without one.
    std::function<QCoro::Task<QString>(qint64 bookId)> openChangeSource;
    std::function<void()> popReader;

    static ReaderPageServices standard();
};

// Everything the reader page does around the text: the book line, the style
// panel's settings (font size within 12–40, page modes, colour presets), the
// cache menu, change of source, the "阅读设置" page, and the two ways of
// leaving (关闭, and the back guard that asks whether to shelve the book).
// A change that needs the reader view to start over emits restartRequested;
// the page then renews the view's key.
class ReaderPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bookId READ bookIdReal WRITE setBookIdReal NOTIFY bookChanged)
    // The reader view of the moment (its book decides the back guard).
    Q_PROPERTY(yj::novels::ReaderController *reader READ reader WRITE setReader NOTIFY readerChanged)
    Q_PROPERTY(QString bookLine READ bookLine NOTIFY bookChanged)
    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY settingsChanged)
    Q_PROPERTY(QString scrollModeText READ scrollModeText NOTIFY settingsChanged)
    Q_PROPERTY(QString pageModeText READ pageModeText NOTIFY settingsChanged)
    Q_PROPERTY(bool vertical READ vertical NOTIFY settingsChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY settingsChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
public:
    static constexpr double MinTextSize = 12.0;
    static constexpr double MaxTextSize = 40.0;
    static constexpr auto CacheStartedToast = "开始缓存,请到【设置】查看下载进度~";
    static constexpr auto SettingsPage = "qrc:/Yunjian/Novels/reader/ReadingSettingsPage.qml";
    static constexpr auto ChangeSourcePage = "qrc:/Yunjian/Novels/reader/ChangeSourceSheet.qml";

    // The ten colour presets: background and text, opaque ARGB.
    static const QList<std::pair<quint32, quint32>> &colourPresets();

    explicit ReaderPageController(QObject *parent = nullptr);
    ReaderPageController(qint64 bookId, ReaderPageServices services, QObject *parent = nullptr);
    ~ReaderPageController() override;

    double bookIdReal() const { return double(m_bookId); }
    void setBookIdReal(double id);
    ReaderController *reader() const;
    void setReader(ReaderController *reader);
    QString bookLine() const;
    QString fontSizeText() const;
    QString scrollModeText() const;
    QString pageModeText() const;
    bool vertical() const;
    QColor backgroundColor() const;
    QColor textColor() const;
    QVariantList presets() const;
    const std::optional<BookInfoBean> &headerBook() const { return m_headerBook; }
    const std::optional<BookInfoBean> &shelfBook() const { return m_shelfBook; }

    // The orientations of the display setting direction (on opening, after
    // "阅读设置"), and all four again when the reader closes.
    Q_INVOKABLE void applyOrientation() const;
    Q_INVOKABLE void releaseOrientation() const;
    // The page (re)built: the shelf test's book is read again each time.
    Q_INVOKABLE void reloadShelfBook();
    // Style panel. Each returns whether the reader view must start over.
    Q_INVOKABLE bool smallerText();
    Q_INVOKABLE bool largerText();
    Q_INVOKABLE void toggleScrollMode();
    Q_INVOKABLE void togglePageMode();
    Q_INVOKABLE void applyPreset(int index);
    // Cache menu: 0 all, 1 from the current chapter, 2 the next ten.
    // currentChapterId < 0: none settled yet (queues from the start).
    Q_INVOKABLE void cache(int entry, double currentChapterId);
    // 换源: the sheet; a result restarts the view at the last-read chapter.
    Q_INVOKABLE void changeSource() { runChangeSource(); }
    // "更多设置": the "阅读设置" page; closing it restarts the view and
    // applies the orientation again (settingsClosed).
    Q_INVOKABLE void openSettings();
    // 关闭.
    Q_INVOKABLE void close() { runClose(); }
    // The back guard on the reader's route (and removed with it).
    Q_INVOKABLE void installBackGuard(int routeId);
    // The back guard's answer: true keeps the reader (the question shows).
    bool interceptBack();

    QCoro::Task<void> runClose();
    QCoro::Task<void> runChangeSource();
    QCoro::Task<void> askAddToShelfOnLeave();

signals:
    void bookChanged();
    void readerChanged();
    void settingsChanged();
    // The view starts over; keepChapter false: at the last-read chapter.
    void restartRequested(bool keepChapter);
    void settingsClosed();

private:
    void applyDisplaySettings();
    void loadHeaderBook();

    qint64 m_bookId = -1;
    ReaderPageServices m_services;
    QPointer<ReaderController> m_reader;
    std::optional<BookInfoBean> m_headerBook;
    std::optional<BookInfoBean> m_shelfBook;
    bool m_asking = false;
    int m_settingsRoute = 0;
    int m_guardRoute = 0;
};

} // namespace yj::novels
