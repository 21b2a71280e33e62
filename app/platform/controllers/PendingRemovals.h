#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace yj {

// Deletions that the user confirmed and that wait for their row to leave the
// list: the row slides out and collapses first, then the page reports it gone
// (run with the row's key) and the deletion starts. A row that never reports
// back (its list was rebuilt or its page closed meanwhile) must not lose the
// deletion: the owner runs what is left when it reloads or closes.
class PendingRemovals {
public:
    void hold(const QString &key, std::function<void()> removal) { m_pending.append({key, std::move(removal)}); }

    // Runs and forgets the deletions held under the key; false when none was.
    bool run(const QString &key)
    {
        QList<std::function<void()>> due;
        for (qsizetype i = 0; i < m_pending.size();) {
            if (m_pending[i].first == key)
                due.append(m_pending.takeAt(i).second);
            else
                ++i;
        }
        for (const auto &removal : due)
            removal();
        return !due.isEmpty();
    }

    void runAll()
    {
        const auto due = std::exchange(m_pending, {});
        for (const auto &entry : due)
            entry.second();
    }

    bool isEmpty() const { return m_pending.isEmpty(); }

private:
    QList<std::pair<QString, std::function<void()>>> m_pending;
};

} // namespace yj
