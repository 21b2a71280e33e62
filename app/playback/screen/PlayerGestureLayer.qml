import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// One transparent half of the player's touch surface ("left": brightness,
// "right": volume). Every event goes to the PlayerController: a tap (held
// there for the double-tap interval), a double tap, the start and end of a
// long press, and each update of a vertical or horizontal drag with its own
// delta (the axis is chosen by the first move past the drag distance).
Item {
    id: root

    property var controller: null   // PlayerController
    property string side: "left"
    // the player's height that the player view passes in (enlarged: the screen's)
    property real playerHeight: 0

    width: ScreenMetrics.logicalScreenWidth / 2
    height: controller && controller.enlarged ? ScreenMetrics.logicalScreenHeight : playerHeight

    MouseArea {
        id: area
        objectName: root.objectName + "Area"
        anchors.fill: parent
        pressAndHoldInterval: 500

        property point last
        property point origin
        property string axis: ""       // "", "vertical", "horizontal"
        property bool longPressing: false

        onPressed: mouse => {
            origin = Qt.point(mouse.x, mouse.y)
            last = origin
            axis = ""
            longPressing = false
        }
        onPositionChanged: mouse => {
            if (!root.controller || longPressing)
                return
            if (axis === "") {
                const dx = mouse.x - origin.x
                const dy = mouse.y - origin.y
                if (Math.max(Math.abs(dx), Math.abs(dy)) < Qt.styleHints.startDragDistance)
                    return
                axis = Math.abs(dy) > Math.abs(dx) ? "vertical" : "horizontal"
            }
            if (axis === "vertical")
                root.controller.verticalDragUpdate(root.side === "right", mouse.y - last.y)
            else
                root.controller.horizontalDragUpdate(mouse.x - last.x)
            last = Qt.point(mouse.x, mouse.y)
        }
        onReleased: {
            if (!root.controller)
                return
            if (longPressing)
                root.controller.longPressEnded()
            else if (axis === "vertical")
                root.controller.verticalDragEnded()
            else if (axis === "horizontal")
                root.controller.horizontalDragEnded()
        }
        onCanceled: {
            if (root.controller && longPressing)
                root.controller.longPressEnded()
            longPressing = false
        }
        onPressAndHold: {
            if (!root.controller || axis !== "")
                return
            longPressing = true
            root.controller.longPressStarted()
        }
        onClicked: {
            if (root.controller && axis === "" && !longPressing)
                root.controller.gestureTap()
        }
        onDoubleClicked: {
            if (root.controller)
                root.controller.gestureDoubleTap()
        }
    }
}
