/*
 * Turns a press, a run of moves and a release into QTest mouse or touch events on one window.
 * Constructing a stroke presses, moveTo advances the stored position, and release or the
 * destructor lets go. Each event passes through send, where the mouse and finger paths part.
 */
#include "PointerStrokes.h"

#include "AsyncTest.h"

#include <QPointingDevice>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace yj::test {

namespace {

enum Kind { Press, Move, Release };

QPointingDevice *touchScreen()
{
    // Made on first use and kept, because press, moves and release must come from the same device
    // to count as one touch.
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

// Waits until the window has drawn a frame after `send`: the frame hands on
// the touch move Qt Quick held back.
template <typename Send>
void sendThenWaitForAFrame(QQuickWindow *window, Send send)
{
    int frames = 0;
    // Connected before the send, so a frame drawn while the event is being delivered counts too.
    const auto counting = QObject::connect(window, &QQuickWindow::afterAnimating, [&frames] { ++frames; });
    send();
    window->update();
    const bool drawn = spinUntil([&frames] { return frames > 0; });
    QObject::disconnect(counting);
    if (!drawn)
        ADD_FAILURE() << "the window drew no frame after a touch move";
}

} // namespace

PointerStroke::PointerStroke(QQuickWindow *window, QPointF at, Pointer pointer)
    : m_window(window), m_pointer(pointer), m_at(at)
{
    send(Press);
}

PointerStroke::~PointerStroke() { release(); }

PointerStroke &PointerStroke::moveTo(QPointF to, int moves)
{
    const QPointF from = m_at;
    for (int step = 1; step <= moves; ++step) {
        // Reckoned from the start point, not the last step, so the final move lands on `to`.
        // Rounding is left to send: x from 0 to 10 in 4 moves gives 2.5, 5, 7.5, 10, sent as 3, 5,
        // 8, 10.
        m_at = from + (to - from) * step / moves;
        send(Move);
    }
    return *this;
}

void PointerStroke::release()
{
    if (!m_down)
        return;
    m_down = false;
    send(Release);
}

void PointerStroke::send(int kind) const
{
    const QPoint at = m_at.toPoint();
    if (m_pointer == Pointer::Mouse) {
        if (kind == Press)
            QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        else if (kind == Move)
            QTest::mouseMove(m_window, at, StepMs);
        else
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, at, StepMs);
        return;
    }
    if (kind == Press)
        QTest::touchEvent(m_window, touchScreen()).press(0, at);
    else if (kind == Move)
        sendThenWaitForAFrame(m_window, [this, at] { QTest::touchEvent(m_window, touchScreen()).move(0, at); });
    else
        QTest::touchEvent(m_window, touchScreen()).release(0, at);
}

void mouseDrag(QQuickWindow *window, QPointF from, QPointF to, int moves)
{
    // The temporary stroke ends with this statement, and its destructor releases at `to`.
    PointerStroke(window, from).moveTo(to, moves);
}

void fingerDrag(QQuickWindow *window, QPointF from, QPointF to, int moves)
{
    PointerStroke(window, from, PointerStroke::Pointer::Finger).moveTo(to, moves);
}

} // namespace yj::test
