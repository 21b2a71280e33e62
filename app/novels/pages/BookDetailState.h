#pragma once

#include "novels/records/BookRecords.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace yj::novels {

// One book detail (keyed by its book id; a new id makes a new state): the
// book with its current source, the chapter list fetched and stored on
// opening, the shelf button, reading, and the change-source sheet and
// chapter list in dialogs. Closing it cancels its chapter-list fetch.
class BookDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bookId READ bookIdReal WRITE setBookIdReal NOTIFY bookChanged)
    Q_PROPERTY(bool hasBook READ hasBook NOTIFY bookChanged)
    Q_PROPERTY(QString name READ name NOTIFY bookChanged)
    Q_PROPERTY(QString author READ author NOTIFY bookChanged)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY bookChanged)
    Q_PROPERTY(QString intro READ intro NOTIFY bookChanged)
    Q_PROPERTY(QStringList kinds READ kinds NOTIFY bookChanged)
    Q_PROPERTY(QString lastChapter READ lastChapter NOTIFY bookChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY bookChanged)
    Q_PROPERTY(bool inShelf READ inShelf NOTIFY bookChanged)
    Q_PROPERTY(QString tocText READ tocText NOTIFY tocChanged)
    Q_PROPERTY(bool tocEmpty READ tocEmpty NOTIFY tocChanged)

public:
    static constexpr int DialogInsetX = 40;
    static constexpr int DialogInsetY = 24;

    explicit BookDetailState(QObject *parent = nullptr);
    ~BookDetailState() override;

    qint64 bookId() const { return m_bookId; }
    double bookIdReal() const { return double(m_bookId); }
    // Set once by the page; a book above 0 starts loadDetailChapters.
    void setBookIdReal(double id);

    bool hasBook() const { return m_book.has_value(); }
    const std::optional<BookInfoBean> &book() const { return m_book; }
    QString name() const { return m_book ? m_book->name.value_or(QString()) : QString(); }
    QString author() const { return m_book ? m_book->author.value_or(QString()) : QString(); }
    QString coverUrl() const { return m_book ? m_book->coverUrl.value_or(QString()) : QString(); }
    QString intro() const { return m_book ? m_book->intro.value_or(QString()) : QString(); }
    QStringList kinds() const;
    QString lastChapter() const { return m_book ? m_book->lastChapter.value_or(QString()) : QString(); }
    QString sourceName() const { return m_book && m_book->source ? m_book->source->bookSourceName : QString(); }
    bool inShelf() const { return m_book && m_book->inbookShelf != 0; }
    QString tocText() const { return m_tocText; }
    bool tocEmpty() const { return m_tocEmpty; }
    QString tocTaskId() const { return m_tocTaskId; }

    // Cancels the previous fetch, loads the book, fetches and stores its
    // chapter list (a failed fetch counts as an empty list).
    QCoro::Task<void> loadDetailChapters();
    Q_INVOKABLE void sync() { loadDetailChapters(); }
    Q_INVOKABLE void addToShelf();
    Q_INVOKABLE void startReading();
    QCoro::Task<void> changeSource();
    Q_INVOKABLE void openChangeSource() { changeSource(); }
    QCoro::Task<void> chapterList();
    Q_INVOKABLE void openChapterList() { chapterList(); }

signals:
    void bookChanged();
    void tocChanged();

private:
    qint64 m_bookId = -1;
    std::optional<BookInfoBean> m_book;
    QString m_tocText = QStringLiteral("获取目录中...");
    QString m_tocTaskId;
    bool m_tocEmpty = false;
    int m_generation = 0;
};

} // namespace yj::novels
