#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>

class QQuickWindow;

namespace yj::test {

class QmlPageHarness;

// Drags a list row from its end towards its start, as a finger does.
void swipeRowAway(QQuickWindow *window, QQuickItem *row);

// Taps the button labelled `label` of the open standard dialog; false when
// no dialog shows such a button.
bool tapDialogButton(const QmlPageHarness &harness, const QString &label);

// Watches a deletable row (SwipeDismissDelegate) leave after a confirmed
// delete, by its own events: where its slide stood when its height began to
// shrink, whether the store still held its record then, and whether its
// swipe was closed when it reported itself gone.
class RowDismissalWatch : public QObject {
    Q_OBJECT
public:
    RowDismissalWatch(QQuickItem *row, std::function<bool()> stillStored);

    bool collapseStarted() const { return m_collapseStarted; }
    bool dismissed() const { return m_dismissed; }
    // The slide's offset (negative: towards the start) when the height first shrank.
    qreal offsetAtCollapse() const { return m_offsetAtCollapse; }
    qreal width() const { return m_width; }
    bool storedAtCollapse() const { return m_storedAtCollapse; }
    bool swipeClosedWhenDismissed() const { return m_swipeClosedWhenDismissed; }
    qreal heightWhenDismissed() const { return m_heightWhenDismissed; }

private Q_SLOTS:
    void onDismissed();

private:
    QPointer<QQuickItem> m_row;
    std::function<bool()> m_stillStored;
    qreal m_startHeight = 0;
    qreal m_width = 0;
    bool m_collapseStarted = false;
    bool m_dismissed = false;
    qreal m_offsetAtCollapse = 0;
    bool m_storedAtCollapse = false;
    bool m_swipeClosedWhenDismissed = false;
    qreal m_heightWhenDismissed = -1;
};

} // namespace yj::test
