#pragma once

#include "platform/Controller.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The line chips of the line panel and of the "选择线路" dialog: one chip per
// playback line ({label, selected}), the current line selected.
class LineListController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList lineChips READ lineChips NOTIFY lineChipsChanged)

public:
    explicit LineListController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    Q_INVOKABLE void rebuildLineChips();
    QVariantList lineChips() const { return m_chips; }

signals:
    void lineChipsChanged();

private:
    QVariantList m_chips;
};

} // namespace yj
