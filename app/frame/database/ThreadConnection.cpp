/*
 * Keeps one named connection per object and replaces it when the caller's epoch differs from the
 * one it was opened under.
 */
#include "frame/database/ThreadConnection.h"

#include <atomic>

namespace yj {

QSqlDatabase ThreadConnection::get(QLatin1StringView baseName, int epoch,
                                   const std::function<bool(const QString &name)> &open,
                                   const std::function<void()> &beforeDrop)
{
    if (m_open && m_epoch != epoch) {
        if (beforeDrop)
            beforeDrop();
        {
            // The inner scope ends this handle before removeDatabase(), which expects no
            // QSqlDatabase copy to be left.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_open = false;
    }
    if (!m_open) {
        if (m_name.isEmpty()) {
            static std::atomic<int> threads{0};
            m_name = QString(baseName) + QStringLiteral("_worker%1").arg(++threads);
        }
        // A failure leaves m_open false, so the next call tries again under the same name.
        if (!open(m_name))
            return {};
        m_open = true;
        m_epoch = epoch;
    }
    return QSqlDatabase::database(m_name, false);
}

} // namespace yj
