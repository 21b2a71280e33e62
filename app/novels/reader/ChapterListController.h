#pragma once

#include "novels/reader/ChapterListModel.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace yj::novels {

// What the chapter list reads: the stored chapters of the book's current
// source (`loadStored` runs on the novel database thread), and a fetch of the
// list from that source that stores it.
struct ChapterListServices {
    std::function<QList<BookChapterBean>(qint64 bookId)> loadStored;
    std::function<QCoro::Task<void>(qint64 bookId)> fetchAndStore;

    static ChapterListServices standard();
};

// The state of one chapter list "目录" (key: book id + "|" + current name):
// the stored chapters first, then the list fetched again, stored and read
// back (`refreshChapterList`); each read runs off the UI thread, and a newer
// refresh or the list's end meanwhile places nothing. Loading ends with the first delivery that has
// chapters, and also when the refresh ends without any or fails (the page
// then offers to try again). 100 ms after each delivery with chapters it asks
// the view to scroll to the first row read now (0 when none).
class ChapterListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bookId READ bookIdReal WRITE setBookIdReal)
    // "" for none (the book detail's list).
    Q_PROPERTY(QString currentChapterName READ currentChapterNameText WRITE setCurrentChapterNameText)
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int ScrollDelayMs = 100;

    explicit ChapterListController(QObject *parent = nullptr);
    ChapterListController(qint64 bookId, OptText currentName, ChapterListServices services,
                          QObject *parent = nullptr);

    double bookIdReal() const { return double(m_bookId); }
    void setBookIdReal(double id) { m_bookId = qint64(id); }
    QString currentChapterNameText() const { return m_currentName.value_or(QString()); }
    void setCurrentChapterNameText(const QString &name)
    {
        m_currentName = name.isEmpty() ? OptText() : OptText(name);
    }
    QObject *model() { return &m_model; }
    ChapterListModel &listModel() { return m_model; }
    bool loading() const { return m_loading; }
    int count() const { return m_model.count(); }

    Q_INVOKABLE void refresh() { refreshChapterList(); }
    QCoro::Task<void> refreshChapterList();
    // The row's chapter as a map: name, chapterId, stored.
    Q_INVOKABLE QVariantMap chapterAt(int row) const;

signals:
    void loadingChanged();
    void countChanged();
    // The view jumps to row × (first row's height + 4).
    void scrollRequested(int row);

private:
    // The stored chapters, read on the novel database thread; none when the
    // read failed.
    QCoro::Task<std::optional<QList<BookChapterBean>>> readStored() const;
    void deliver(const QList<BookChapterBean> &chapters);
    void setLoading(bool on);

    qint64 m_bookId = -1;
    OptText m_currentName;
    ChapterListServices m_services;
    ChapterListModel m_model;
    bool m_loading = true;
    quint64 m_run = 0;
};

} // namespace yj::novels
