/*
 * Holds the chapters and serves them to the view by role. Each setChapters replaces all rows in
 * one model reset and looks up the reading row once, by trimmed name.
 */
#include "novels/reader/ChapterListModel.h"

namespace yj::novels {

ChapterListModel::ChapterListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ChapterListModel::setChapters(const QList<BookChapterBean> &chapters, const OptText &currentName)
{
    beginResetModel();
    m_chapters = chapters;
    // With no current name the text "null" is compared instead.
    m_current = currentName.value_or(QStringLiteral("null")).trimmed();
    m_readingRow = -1;
    for (int i = 0; i < m_chapters.size(); ++i)
        if (m_chapters.at(i).name && m_chapters.at(i).name->trimmed() == m_current) {
            m_readingRow = i;
            break;
        }
    endResetModel();
    emit countChanged();
}

int ChapterListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_chapters.size());
}

QVariant ChapterListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_chapters.size())
        return {};
    const BookChapterBean &c = m_chapters.at(index.row());
    switch (role) {
    case NameRole: return c.name.value_or(QString());
    // Unlike m_readingRow, which stops at the first match, this marks each row with that name: if
    // rows 3 and 7 share it, both are marked and readingRow() is 3.
    case ReadingRole: return c.name && c.name->trimmed() == m_current;
    case StoredRole: return c.length.has_value();
    case ChapterIdRole: return double(c.id);
    default: return {};
    }
}

QHash<int, QByteArray> ChapterListModel::roleNames() const
{
    return {{NameRole, "name"}, {ReadingRole, "reading"}, {StoredRole, "stored"}, {ChapterIdRole, "chapterId"}};
}

} // namespace yj::novels
