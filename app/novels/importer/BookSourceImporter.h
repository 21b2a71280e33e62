#pragma once

#include "novels/records/BookSource.h"

#include <QList>
#include <QString>
#include <optional>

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
    // neither an object (text starting with "{") nor a list of objects; its
    // message names the element (1-based) and what it is.
    QList<BookSourceBean> parseBookSourceJson(QString text);
    // Inserts or updates each source by its address in one transaction.
    // Returns the number saved; a failure ends the save (saveFailure()).
    int saveBookSources(const QList<BookSourceBean> &sources);

    const QString &importLogText() const { return m_log; }
    // Why the last parse gave nothing or failed: which element and why
    // ("第3个书源无效: …"), or the decoding error. None when it went through.
    const std::optional<QString> &parseFailure() const { return m_parseFailure; }
    // What stopped the last save, none when every source was written.
    const std::optional<QString> &saveFailure() const { return m_saveFailure; }

private:
    BookSourceImporter() = default;
    void write(const QString &text) { m_log += text; }

    QString m_log;
    std::optional<QString> m_parseFailure;
    std::optional<QString> m_saveFailure;
};

} // namespace yj::novels
