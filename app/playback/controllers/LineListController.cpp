#include "playback/controllers/LineListController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "playback/state/PlayerGlobals.h"

namespace yj {

namespace {
const bool declared = ControllerRegistry::declare<LineListController>();
} // namespace

LineListController::LineListController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> LineListController::start()
{
    rebuildLineChips();
    co_return;
}

void LineListController::rebuildLineChips()
{
    const auto &g = PlayerGlobals::instance();
    const QStringList labels = g.lineLabels();
    m_chips.clear();
    emit lineChipsChanged();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        m_chips.append(QVariantMap{{QStringLiteral("label"), labels.at(i)},
                                   {QStringLiteral("selected"), g.lineIndex() == int(i)}});
        emit lineChipsChanged();
    }
}

} // namespace yj
