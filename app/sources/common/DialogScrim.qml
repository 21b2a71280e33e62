import QtQuick
import Yunjian.Frame

// The dimmed window behind a dialog card: put it inside the card; it covers
// the whole window and is drawn below the card (negative z).
Rectangle {
    id: scrim
    property Item card: parent
    property point origin: Qt.point(0, 0)
    z: -1
    x: -origin.x
    y: -origin.y
    width: card.Window.width
    height: card.Window.height
    color: Theme.scrim
    function place() {
        const p = card.mapToItem(null, 0, 0)
        origin = Qt.point(Math.round(p.x), Math.round(p.y))
    }
    Component.onCompleted: Qt.callLater(place)
    Connections {
        target: scrim.card
        function onWidthChanged() { Qt.callLater(scrim.place) }
        function onHeightChanged() { Qt.callLater(scrim.place) }
        function onXChanged() { Qt.callLater(scrim.place) }
        function onYChanged() { Qt.callLater(scrim.place) }
    }
    Connections {
        target: scrim.card.Window.window
        function onWidthChanged() { Qt.callLater(scrim.place) }
        function onHeightChanged() { Qt.callLater(scrim.place) }
    }
    // Taps on the dimmed area go to the popup's own close policy.
    enabled: false
}
