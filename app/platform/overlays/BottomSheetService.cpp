/*
 * Hands sheets to the root navigator, so a sheet's id is its route id and close() also removes
 * whatever was opened above it.
 */
#include "platform/overlays/BottomSheetService.h"

#include "platform/navigation/Navigator.h"

#include <QJSEngine>

namespace yj {

BottomSheetService &BottomSheetService::instance()
{
    static BottomSheetService *s = new BottomSheetService;
    return *s;
}

BottomSheetService *BottomSheetService::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

int BottomSheetService::open(const QUrl &page, const QVariantMap &arguments)
{
    // Records the request, not the open state: closing a sheet leaves its entry until
    // clearHistory().
    m_history.append(page);
    return Navigator::instance().openOverlay(RouteKind::Sheet, page, arguments);
}

bool BottomSheetService::close(int id) { return Navigator::instance().remove(id); }

} // namespace yj
