/*
 * Checks stored sources one after another and disables those that fail, and turns a stored source
 * into JSON text. The batch takes its arguments by value because it is a coroutine that may
 * outlive its caller.
 */
#include "novels/sources/SourceValidation.h"

#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/SourceImport.h"

namespace yj::novels {

QCoro::Task<int> validateSources(std::shared_ptr<ValidationRunFlag> flag, QList<qint64> ids,
                                 std::function<void(const QString &)> progress)
{
    // Raised here, so a flag lowered by an earlier stop can be used for a new batch.
    flag->running = true;
    const qsizetype n = ids.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Tested between sources only: one under way is finished first.
        if (!flag->running)
            break;
        const qint64 id = ids.at(i);
        if (progress)
            progress(QStringLiteral("[%1/%2]").arg(i + 1).arg(n));
        // Inside the loop, so an error is logged, leaves that source's enabled state alone and
        // lets the next one run.
        try {
            std::optional<Json> map = NovelDatabase::instance().sourceAsJson(id);
            if (!map)
                throw NovelError(QStringLiteral("书源不存在:") + QString::number(id));
            const BookSourceBean source = BookSourceBean::fromMap(*map);
            const ImportProgress silent;
            const bool passed = co_await validateBookSource(source, silent);
            if (!passed)
                NovelDatabase::instance().setSourceEnabled(id, false);
        } catch (const std::exception &e) {
            novelLog(QStringLiteral("书源校验异常 ") + QString::number(id) + QStringLiteral(" ") + errorText(e));
        }
    }
    co_return 0;
}

QString sourceJsonText(qint64 id)
{
    const std::optional<Json> map = NovelDatabase::instance().sourceAsJson(id);
    // An unknown id gives the JSON word for no value, not an exception.
    if (!map)
        return QStringLiteral("null");
    return QString::fromStdString(map->dump());
}

} // namespace yj::novels
