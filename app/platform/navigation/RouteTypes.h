#pragma once

#include "platform/navigation/RouteGuard.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace yj {

// Pages fill the stack view; dialogs, bottom sheets and side panels (a modal
// panel sliding in from the right edge) are routes on the same stack, shown
// above the page under them.
enum class RouteKind { Page = 0, Dialog = 1, Sheet = 2, SidePanel = 3 };

// One named route of the table.
struct RouteDefinition {
    QString name;
    QUrl page;                          // qrc:/Yunjian/<Module>/<Page>.qml
    std::shared_ptr<RouteGuard> guard;  // null: no guard
    RouteKind kind = RouteKind::Page;
};

// One entry of the navigator's stack.
struct RouteInstance {
    quint64 id = 0; // also the scope of the controllers its page registers
    QString name;
    QUrl page;
    QVariantMap arguments;
    RouteKind kind = RouteKind::Page;
};

} // namespace yj
