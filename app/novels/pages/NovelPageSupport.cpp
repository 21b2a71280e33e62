/*
 * Helpers through which the novel pages open the reader and build their page addresses.
 */
#include "novels/pages/NovelPageSupport.h"

#include "platform/navigation/Navigator.h"

namespace yj::novels {

void openReader(qint64 bookId, const QString &chapterName)
{
    Navigator &root = Navigator::instance();
    if (!root.hasRoute(QStringLiteral("reading")))
        return;
    QVariantMap args{{QStringLiteral("bookId"), bookId}};
    // Null, not empty, means that no chapter was given: an empty but non-null name is still passed
    // on.
    if (!chapterName.isNull()) {
        args.insert(QStringLiteral("initChapterName"), chapterName);
        // The reader page reads the chapter under this name.
        args.insert(QStringLiteral("chapterName"), chapterName);
    }
    root.push(QStringLiteral("reading"), args);
}

QUrl novelPageUrl(const QString &file) { return QUrl(QStringLiteral("qrc:/Yunjian/Novels/%1.qml").arg(file)); }

} // namespace yj::novels
