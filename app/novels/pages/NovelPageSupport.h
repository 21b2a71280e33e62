#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace yj::novels {

// Pushes "reading" on the application's root navigator with the book and,
// when given, the chapter to open (nothing when the route is unknown).
void openReader(qint64 bookId, const QString &chapterName = QString());

// The qrc address of a page of the novel module; file is its folder and
// name, e.g. "reader/ChapterListPage".
QUrl novelPageUrl(const QString &file);

} // namespace yj::novels
