#pragma once

#include "novels/records/BookRecords.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// The rows of a chapter list: name, whether it is the chapter being read
// (compared trimmed), and whether its text is stored (length present, even 0).
class ChapterListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int readingRow READ readingRow NOTIFY countChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, ReadingRole, StoredRole, ChapterIdRole };
    explicit ChapterListModel(QObject *parent = nullptr);

    void setChapters(const QList<BookChapterBean> &chapters, const OptText &currentName);
    int count() const { return int(m_chapters.size()); }
    // The first row read now, -1 when none.
    int readingRow() const { return m_readingRow; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<BookChapterBean> m_chapters;
    QString m_current;
    int m_readingRow = -1;
};

} // namespace yj::novels
