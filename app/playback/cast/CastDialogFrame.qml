import QtQuick
import Yunjian.Frame

// The card of a cast dialog with the 60 % black barrier around it, drawn in
// window coordinates (the popup of the dialog route sizes itself to the card).
Rectangle {
    id: card
    default property alias content: body.data
    property real cardWidth: ScreenMetrics.logicalScreenWidth * 0.85
    property real maxHeight: 100000

    implicitWidth: cardWidth
    implicitHeight: Math.min(body.implicitHeight, maxHeight)
    width: implicitWidth
    height: implicitHeight
    radius: 14
    // No clip here: the barrier is drawn outside the card.
    color: Theme.isDark ? "#1E1F2A" : "#FFFFFF"

    Item {
        id: barrier
        z: -1
        property real px: 0
        property real py: 0
        readonly property color shade: Qt.rgba(0, 0, 0, 0.6)
        function update() {
            const p = card.mapToItem(null, 0, 0)
            px = Math.round(p.x)
            py = Math.round(p.y)
        }
        Rectangle { color: barrier.shade; x: -barrier.px; y: -barrier.py; width: card.Window.width; height: barrier.py }
        Rectangle { color: barrier.shade; x: -barrier.px; y: card.height; width: card.Window.width; height: card.Window.height - barrier.py - card.height }
        Rectangle { color: barrier.shade; x: -barrier.px; y: 0; width: barrier.px; height: card.height }
        Rectangle { color: barrier.shade; x: card.width; y: 0; width: card.Window.width - barrier.px - card.width; height: card.height }
        // Under the card itself, so its rounded corners sit on the shade too.
        Rectangle { color: barrier.shade; width: card.width; height: card.height }
    }
    Component.onCompleted: Qt.callLater(barrier.update)
    onWidthChanged: Qt.callLater(barrier.update)
    onHeightChanged: Qt.callLater(barrier.update)

    Column {
        id: body
        width: parent.width
    }
}
