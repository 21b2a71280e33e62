#pragma once

#include <QPointF>

class QQuickWindow;

namespace yj::test {

// A stroke of a mouse (left button held) or of a finger across a window, as a
// person gives it, whatever the speed of the machine running the test.
//
// Mouse: QTest stamps each mouse event with a clock of its own, so each move
// comes `StepMs` after the one before however long the test takes between
// them (Flickable and the swipe controls take speeds and holds from those
// stamps, not from the wall clock).
//
// Finger: Qt Quick holds a touch move back until the window's next frame and
// merges it with any move that comes before that frame, as a touch screen's
// moves come one a frame. A finger stroke waits (bounded) for a frame after
// each move, so every move reaches the items on its own. On a busy machine the
// moves would merge: a flickable follows a drag only from the move after the
// one that crosses its drag threshold, so what merges into those first moves
// is lost from a pull. QTest gives touch events the wall clock's time, so what
// a finger stroke checks must not hang on the gaps between its events.
class PointerStroke {
public:
    enum class Pointer { Mouse, Finger };
    static constexpr int StepMs = 16;

    // Presses at `at` (window coordinates).
    PointerStroke(QQuickWindow *window, QPointF at, Pointer pointer = Pointer::Mouse);
    // Lets go, if release() has not.
    ~PointerStroke();
    PointerStroke(const PointerStroke &) = delete;
    PointerStroke &operator=(const PointerStroke &) = delete;

    // Moves to `to` in `moves` equal steps.
    PointerStroke &moveTo(QPointF to, int moves = 1);
    // Lets go where the stroke is.
    void release();

private:
    void send(int kind) const;

    QQuickWindow *m_window;
    Pointer m_pointer;
    QPointF m_at;
    bool m_down = true;
};

// A whole stroke from `from` to `to`: pressed, moved in `moves` steps, let go.
void mouseDrag(QQuickWindow *window, QPointF from, QPointF to, int moves = 10);
void fingerDrag(QQuickWindow *window, QPointF from, QPointF to, int moves = 12);

} // namespace yj::test
