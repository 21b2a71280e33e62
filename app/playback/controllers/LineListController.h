#pragma once

#include "catalogue/detail/PlaybackLine.h"
#include "platform/Controller.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The line chips of the line panel and of the "选择线路" dialog: one chip per
// playback line ({label, selected, playable}), the current line selected. A
// chip's tap switches to its line by index (switchLine), so two lines of one
// name stay apart.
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

    // The chip tap: line i with the same episode when it has one (else the
    // first), played from the start of its resolution chain; closes the
    // panel or dialog that shows the chips (one back). A line without
    // episodes, or an index past the lines, does nothing.
    Q_INVOKABLE void switchLine(int index);

    // The chip's label: the line's name; "线路 " and its position from 1 when
    // the source gave no name; an empty name stays empty.
    static QString chipLabel(const PlaybackLine &line, int index);

signals:
    void lineChipsChanged();

private:
    QVariantList m_chips;
};

} // namespace yj
