#include "frame/views/OpenMenus.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace yj {

namespace {

// Popup.CloseOnEscape of QtQuick.Controls.
constexpr int CloseOnEscape = 0x10;

// Where the menu stands among the popups of the window: its frame is a child
// of the window's overlay, which draws its children by z, then in order.
std::pair<qreal, qsizetype> stackingOf(QObject *menu)
{
    auto *item = menu->property("contentItem").value<QQuickItem *>();
    while (item && item->parentItem() && !item->parentItem()->inherits("QQuickOverlay"))
        item = item->parentItem();
    if (!item || !item->parentItem())
        return {0, -1};
    return {item->z(), item->parentItem()->childItems().indexOf(item)};
}

} // namespace

bool OpenMenus::closeTopmost(QQuickWindow *window)
{
    if (!window)
        return false;
    QObject *top = nullptr;
    std::pair<qreal, qsizetype> topStacking;
    // A menu's frame stands in the window's overlay; the menu owns it.
    QList<QObject *> all = window->findChildren<QObject *>();
    for (QObject *child : window->contentItem()->findChildren<QObject *>())
        if (auto *overlay = qobject_cast<QQuickItem *>(child); overlay && overlay->inherits("QQuickOverlay"))
            for (QQuickItem *frame : overlay->childItems())
                if (frame->parent() && !all.contains(frame->parent()))
                    all.append(frame->parent());
    for (QObject *object : all) {
        if (!object->inherits("QQuickMenu") || !object->property("opened").toBool())
            continue;
        if (!(object->property("closePolicy").toInt() & CloseOnEscape))
            continue;
        const auto stacking = stackingOf(object);
        if (!top || stacking > topStacking) {
            top = object;
            topStacking = stacking;
        }
    }
    if (!top)
        return false;
    QMetaObject::invokeMethod(top, "close");
    return true;
}

} // namespace yj
