import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The frame of every side panel of the player: a dark face with rounded left
// corners, a header below the top safe-area inset (title, close icon at the
// far end) and the panel's content below it.
Rectangle {
    id: root

    property string title
    default property alias content: body.data
    property int routeId: 0
    property var routeArgs: ({})

    color: "#1A1A1A"
    radius: 16
    clip: true

    // squares off the right corners
    Rectangle {
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        width: root.radius
        color: root.color
    }

    Item {
        id: headerBar
        objectName: "sidePanelHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: ScreenMetrics.safeTop }
        height: 52

        Text {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: root.title
            color: "white"
            font.pixelSize: 17
            font.bold: true
        }
        Rectangle {
            objectName: "sidePanelClose"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            width: 28
            height: 28
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.1)
            PlayerIcon { anchors.centerIn: parent; name: "close"; size: 16; color: "white" }
            MouseArea { anchors.fill: parent; onClicked: Router.closeTopOverlay() }
        }
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: headerBar.bottom; bottom: parent.bottom }
    }
}
