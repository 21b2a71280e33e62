/*
 * Answers what a user could see or press in a Qt Quick scene by walking the item tree. topInputAt
 * goes down from an item, front child first, and asks takesInput about each candidate; onScreen
 * and describeItem climb from an item through its parents. Points pass between functions in scene
 * coordinates and are mapped to an item's own just before they are tested.
 */
#include "ScreenItems.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace yj::test {

QList<QQuickItem *> childrenTopFirst(QQuickItem *item)
{
    QList<QQuickItem *> children = item->childItems();
    // The stable sort keeps siblings of equal z in child order, and the reversal then puts the
    // later one first, as it is drawn on top. Children A, B, C with z 0, 1, 0 sort to A, C, B and
    // come back as B, C, A.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    std::reverse(children.begin(), children.end());
    return children;
}

bool isDescendant(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor)
            return true;
    return false;
}

bool takesInput(QQuickItem *item, QPointF local)
{
    if (item->inherits("QQuickMouseArea") && !item->property("enabled").toBool())
        return false;
    if (item->inherits("QQuickText")) {
        QString link;
        QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, local.x()),
                                  Q_ARG(qreal, local.y()));
        return !link.isEmpty();
    }
    if (item->acceptedMouseButtons() != Qt::NoButton || item->acceptTouchEvents())
        return true;
    for (const QObject *child : item->children())
        if (child->inherits("QQuickPointerHandler") && child->property("enabled").toBool())
            return true;
    return false;
}

QQuickItem *topInputAt(QQuickItem *item, QPointF scenePos)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePos);
    // Only a clipping item rules out its whole subtree here; without clip, children may lie
    // outside their parent's bounds and still be pressed.
    if (item->clip() && !item->contains(local))
        return nullptr;
    for (QQuickItem *child : childrenTopFirst(item))
        if (QQuickItem *hit = topInputAt(child, scenePos))
            return hit;
    // The window's popup layer takes presses for itself only through its
    // children (an open popup, a modal dimmer); a closed drawer alone makes
    // it accept buttons everywhere, yet it passes those presses on.
    if (item->contains(local) && !item->inherits("QQuickOverlay") && takesInput(item, local))
        return item;
    return nullptr;
}

bool onScreen(const QQuickItem *item)
{
    QQuickWindow *w = item ? item->window() : nullptr;
    if (!w || !w->isVisible() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    // Opacity multiplies down the tree: an item at 0.2 in a parent at 0.2 shows at 0.04, which
    // counts as transparent.
    qreal opacity = 1;
    for (const QQuickItem *p = item; p; p = p->parentItem())
        opacity *= p->opacity();
    if (opacity < 0.05)
        return false;
    const QPointF centre = sceneCentre(item);
    if (!QRectF(0, 0, w->width(), w->height()).contains(centre))
        return false;
    // Starts at the parent, since an item's own clip cannot hide its own centre.
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip() && !p->contains(p->mapFromScene(centre)))
            return false;
    return true;
}

QPointF sceneCentre(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

QString describeItem(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("nothing");
    // Built from the item outwards, each ancestor put in front. The item's own name does not end
    // the walk, so a named item still shows where it sits.
    QString path;
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        QString part = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty())
            part += QStringLiteral("#") + p->objectName();
        path = path.isEmpty() ? part : part + QStringLiteral(" < ") + path;
        if (!p->objectName().isEmpty() && p != item)
            break;
    }
    return path;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString shownToolTip(QQmlEngine &engine)
{
    // Where Qt Quick Controls keeps the engine's shared tooltip.
    auto *tip = engine.property("_q_QQuickToolTip").value<QObject *>();
    if (!tip || !tip->property("visible").toBool())
        return QString();
    return tip->property("text").toString();
}

} // namespace yj::test
