/*
 * Swipes a list row, confirms in the dialog that follows and records how the row then leaves. The
 * row is found and pressed in scene coordinates, so real mouse events reach it. RowDismissalWatch
 * keeps the values of the moment each signal fires, since they may have changed by the time a test
 * looks.
 */
#include "RowDismissal.h"

#include "AsyncTest.h"
#include "PointerStrokes.h"
#include "QmlPageHarness.h"

#include <QQuickWindow>
#include <QTest>

namespace yj::test {

void swipeRowAway(QQuickWindow *window, QQuickItem *row)
{
    // From the text area (a trailing button may sit at the end) to the start.
    const qreal y = qMin<qreal>(20, row->height() / 2);
    // On a row 400 wide the drag runs from x 280 to x 8, so it covers 68% of the width.
    const QPointF start = row->mapToScene(QPointF(row->width() * 0.7, y));
    const QPointF end = row->mapToScene(QPointF(row->width() * 0.02, y));
    mouseDrag(window, start, end, 10);
}

bool tapDialogButton(const QmlPageHarness &harness, const QString &label)
{
    // Set inside the lambda and used after it; when shown is true it is not null.
    QQuickItem *button = nullptr;
    // Once the dialog has finished opening (its enter transition moves it).
    const bool shown = spinUntil([&] {
        const QObject *route = harness.find(QStringLiteral("dialogRoute"));
        if (!route || !route->property("opened").toBool())
            return false;
        for (int i = 0; i < 4 && !button; ++i) {
            auto *candidate = harness.findAs<QQuickItem>(QStringLiteral("dialogButton%1").arg(i));
            if (candidate && candidate->isVisible() && candidate->property("text").toString() == label)
                button = candidate;
        }
        return button != nullptr;
    });
    if (!shown)
        return false;
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

RowDismissalWatch::RowDismissalWatch(QQuickItem *row, std::function<bool()> stillStored)
    : m_row(row), m_stillStored(std::move(stillStored)), m_startHeight(row->height()), m_width(row->width())
{
    connect(row, &QQuickItem::heightChanged, this, [this] {
        // Only the first shrink below the height at construction counts, so the watch must be made
        // before the collapse begins.
        if (m_collapseStarted || !m_row || m_row->height() >= m_startHeight)
            return;
        m_collapseStarted = true;
        m_offsetAtCollapse = m_row->property("slideOffset").toReal();
        m_storedAtCollapse = m_stillStored();
    });
    // String-based because QQuickItem declares no dismissed() signal that a member pointer could
    // name.
    connect(row, SIGNAL(dismissed()), this, SLOT(onDismissed()));
}

void RowDismissalWatch::onDismissed()
{
    m_dismissed = true;
    if (!m_row)
        return;
    m_heightWhenDismissed = m_row->height();
    const QObject *swipe = m_row->property("swipe").value<QObject *>();
    m_swipeClosedWhenDismissed = swipe && swipe->property("position").toReal() == 0.0;
}

} // namespace yj::test
