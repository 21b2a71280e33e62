#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace yj {

// Hands an item that a control made for itself without an owner to that
// control, so the item is deleted with it. Qt 6.4's SwipeDelegate makes its
// swipe items so: without this they outlive every swiped row.
//     ItemOwner { owner: row; item: row.swipe.rightItem }
class ItemOwner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *owner READ owner WRITE setOwner NOTIFY changed)
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY changed)

public:
    using QObject::QObject;

    QObject *owner() const { return m_owner; }
    QQuickItem *item() const { return m_item; }
    void setOwner(QObject *owner)
    {
        m_owner = owner;
        adopt();
        emit changed();
    }
    void setItem(QQuickItem *item)
    {
        m_item = item;
        adopt();
        emit changed();
    }

signals:
    void changed();

private:
    void adopt()
    {
        // Only an item that nothing owns yet.
        if (m_owner && m_item && !m_item->parent())
            m_item->setParent(m_owner);
    }

    QPointer<QObject> m_owner;
    QPointer<QQuickItem> m_item;
};

} // namespace yj
