import QtQuick
import QtQuick.Controls

// The tooltip of a small button, placed inside it (it fills the button and
// takes no taps). It shows while a mouse rests over the button, and goes
// once the button is pressed, the pointer leaves, or the button is hidden
// or destroyed with its page: a finger never raises it, and a page that goes
// away under the pointer leaves no tip behind.
Item {
    id: tip
    property string text: ""
    property int delay: 500
    // Pressed since the pointer came: no tip until it leaves and comes back.
    property bool pressedHere: false
    readonly property bool shown: hover.hovered && !tip.pressedHere && tip.visible && tip.text.length > 0
    anchors.fill: parent
    // The shared tooltip of the window (a popup of each button's own would
    // outlive its window when a page is torn down).
    ToolTip.text: tip.text
    ToolTip.delay: tip.delay
    ToolTip.visible: tip.shown

    HoverHandler {
        id: hover
        acceptedDevices: PointerDevice.Mouse
        onHoveredChanged: if (!hovered) tip.pressedHere = false
    }
    // Watches every press without taking it from the button beneath.
    PointHandler {
        onActiveChanged: if (active) tip.pressedHere = true
    }
}
