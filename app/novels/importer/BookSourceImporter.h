#pragma once

#include "novels/records/BookSource.h"

#include <QList>
#include <QString>

namespace yj::novels {

// Turns book-source JSON into records, filtering the sources the rule parser
// cannot run, and saves them; keeps the log of the last parse and save.
class BookSourceImporter {
public:
    static BookSourceImporter &instance();
    static void resetForTests();

    // One source object or a list of them. Text that does not decode, or an
    // accepted object that is not a valid source, logs "json解析异常:" with
    // the error and gives an empty list. Throws NovelError when the value is
    // neither an object (text starting with "{") nor a list of objects.
    QList<BookSourceBean> parseBookSourceJson(QString text);
    // Inserts or updates each source by its address in one transaction.
    int saveBookSources(const QList<BookSourceBean> &sources);

    const QString &importLogText() const { return m_log; }

private:
    BookSourceImporter() = default;
    void write(const QString &text) { m_log += text; }

    QString m_log;
};

} // namespace yj::novels
