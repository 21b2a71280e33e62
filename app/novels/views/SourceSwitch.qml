import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The manager's on/off switch, drawn in the theme's colours.
Switch {
    id: toggle
    padding: 4
    implicitWidth: 52
    implicitHeight: 34
    indicator: Rectangle {
        x: toggle.leftPadding
        y: (toggle.height - height) / 2
        implicitWidth: 44; implicitHeight: 26; radius: 13
        color: toggle.checked ? Theme.accent : Theme.chip
        border.color: toggle.checked ? Theme.accent : Theme.cardBorder
        Rectangle {
            x: toggle.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20; radius: 10
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item { implicitWidth: 0 }
}
