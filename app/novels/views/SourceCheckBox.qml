import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The manager's tick box, drawn in the theme's colours.
CheckBox {
    id: box
    padding: 6
    implicitWidth: 32
    implicitHeight: 32
    indicator: Rectangle {
        x: box.leftPadding
        y: (box.height - height) / 2
        implicitWidth: 20; implicitHeight: 20; radius: 6
        color: box.checked ? Theme.accent : "transparent"
        border.color: box.checked ? Theme.accent : Theme.faintInk
        border.width: 1.5
        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "\u2713"
            color: Theme.onAccent
            font.pixelSize: 14
            font.bold: true
            textFormat: Text.PlainText
        }
    }
    contentItem: Item { implicitWidth: 0 }
}
