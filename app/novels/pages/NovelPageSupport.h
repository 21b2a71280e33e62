#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace yj::novels {

// The text at an import address through HttpClient: http and https only,
// 30 s, the reply cap. Throws NovelError with the failure's message.
QCoro::Task<QString> fetchImportText(QString url);

// Pushes "reading" on the application's root navigator with the book and,
// when given, the chapter to open (nothing when the route is unknown).
void openReader(qint64 bookId, const QString &chapterName = QString());

// The qrc address of a page of the novel module.
QUrl novelPageUrl(const QString &file);

} // namespace yj::novels
