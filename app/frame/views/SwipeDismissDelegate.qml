import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// A list row that can be swiped from its end towards its start only, over the
// red delete background. A completed swipe emits `swipedAway` (the owner asks
// first) and the owner answers with answerDelete(confirmed):
// - no: the row slides back;
// - yes: the row slides out (200 ms), its height collapses (300 ms), the
//   swipe is closed out of sight and `dismissed` tells the owner that the row
//   has left the list; the owner removes it then, so a confirmed row is never
//   destroyed while swiped open.
SwipeDelegate {
    id: row
    signal swipedAway()
    signal dismissed()
    // True from the confirmed delete on; the row is on its way out.
    readonly property bool dismissing: dismissal.running || dismissDone
    // How far the whole row (background included) has slid out to the left.
    property real slideOffset: 0
    property real slideOutTo: -width
    property bool dismissDone: false
    // Set when the swipe was still moving at the end (see below).
    property bool awaitingClose: false

    background: Item {}
    // No taps or drags on a row that is leaving.
    enabled: !dismissing
    clip: dismissing
    transform: Translate { x: row.slideOffset }
    swipe.right: SwipeDeleteBackground {
        width: row.width
        height: row.height
        anchors.right: parent.right
    }
    // The slide back after a "取消"; none while the row leaves, so the close
    // at its end is immediate.
    readonly property Transition slideBack: Transition {
        SmoothedAnimation { velocity: 3; easing.type: Easing.InOutCubic }
    }
    swipe.transition: row.dismissing ? null : row.slideBack
    swipe.onCompleted: {
        if (!row.dismissing)
            row.swipedAway()
    }

    // Qt 6.4 makes the swipe's red item without an owner, so it would
    // outlive the row: it goes with the row.
    ItemOwner { owner: row; item: row.swipe.rightItem }

    function answerDelete(confirmed) {
        if (row.dismissing)
            return
        if (!confirmed) {
            row.swipe.close()
            return
        }
        // Out of the window, past any margin of the list around it.
        row.slideOutTo = -(row.width + Math.max(0, row.mapToItem(null, 0, 0).x))
        dismissal.start()
    }

    SequentialAnimation {
        id: dismissal
        NumberAnimation { target: row; property: "slideOffset"; to: row.slideOutTo; duration: 200; easing.type: Easing.InCubic }
        NumberAnimation { target: row; property: "height"; to: 0; duration: 300; easing.type: Easing.InOutCubic }
        ScriptAction {
            script: {
                row.dismissDone = true
                row.swipe.close()
                if (row.swipe.position === 0)
                    row.dismissed()
                else
                    row.awaitingClose = true
            }
        }
    }
    // Should the close still move, the row reports itself gone once shut.
    Connections {
        target: row.swipe
        enabled: row.awaitingClose
        function onPositionChanged() {
            if (row.swipe.position !== 0)
                return
            row.awaitingClose = false
            row.dismissed()
        }
    }
}
