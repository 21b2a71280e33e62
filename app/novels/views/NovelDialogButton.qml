import QtQuick
import Yunjian.Frame

// A button of the novel section's dialogs: accent and bold, or plain.
Rectangle {
    id: button
    property string label
    property bool strong: false
    signal clicked()
    width: Math.max(108, labelText.implicitWidth + 32)
    height: 40
    radius: 20
    color: strong ? (area.pressed ? Qt.darker(Theme.accent, 1.1) : Theme.accent) : (area.pressed ? Theme.divider : Theme.chip)
    Text {
        id: labelText
        anchors.centerIn: parent
        text: button.label
        color: button.strong ? Theme.onAccent : Theme.ink
        font.pixelSize: 15
        font.bold: button.strong
        textFormat: Text.PlainText
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: button.clicked() }
}
