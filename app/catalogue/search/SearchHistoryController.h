#pragma once

#include "platform/Controller.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The search page's history block: the keywords of "searchlishi", newest
// first, as chips. Loaded once per visit of the page (at start) and again
// after "清除历史".
class SearchHistoryController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QStringList chips READ chips NOTIFY chipsChanged)

public:
    static constexpr auto EmptyChip = "无历史记录";

    using Controller::Controller;

    QCoro::Task<void> start() override;

    QStringList chips() const { return m_chips; }
    QStringList keywords() const { return m_keywords; }

    // Rebuilds the chips from "searchlishi".
    QCoro::Task<void> loadSearchHistory();
    // Writes "[]" and reloads.
    QCoro::Task<void> clearSearchHistory();
    Q_INVOKABLE void clearHistory() { clearSearchHistory(); }

signals:
    void chipsChanged();

private:
    QStringList m_chips;
    QStringList m_keywords;
};

} // namespace yj
