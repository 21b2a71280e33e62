#pragma once

// What a person can see and press in a window, as the tests that act like a
// person need it: whether an item is on screen, which item a press at a point
// reaches, and a short description of an item for failure messages.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QQmlEngine;
class QQuickItem;

namespace yj::test {

// The child items, the one drawn on top first.
QList<QQuickItem *> childrenTopFirst(QQuickItem *item);

bool isDescendant(const QQuickItem *item, const QQuickItem *ancestor);

// Whether Qt delivers a press at that point (the item's own coordinates) to
// the item itself: it accepts mouse buttons or touch, or carries an enabled
// pointer handler. A MouseArea switched off by its own `enabled` (which is
// not the item's) and a Text away from a link let presses through.
bool takesInput(QQuickItem *item, QPointF local);

// The topmost item under `root` that a press at that scene point reaches
// (null when none takes it).
QQuickItem *topInputAt(QQuickItem *root, QPointF scenePos);

// Whether the item is on screen: visible, not transparent, of some size, its
// centre inside the window and inside every clipping ancestor.
bool onScreen(const QQuickItem *item);

// The item's centre in scene coordinates.
QPointF sceneCentre(const QQuickItem *item);

// The item's bounds in scene coordinates.
QRectF sceneRect(const QQuickItem *item);

// The text of the tooltip that shows in the engine's windows, "" when none
// shows. Items share one tooltip per engine (the `ToolTip` attached
// properties), made when the first one shows.
QString shownToolTip(QQmlEngine &engine);

// "Type#name < Type < Type" up to the nearest named ancestor.
QString describeItem(const QQuickItem *item);

} // namespace yj::test
