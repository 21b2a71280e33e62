import QtQuick
import Yunjian.Playback

// A centred pill over the player (70 % black, 50 high) with an optional icon
// and a text: the volume, brightness, speed and seek-preview indicators.
Rectangle {
    id: root

    property alias text: label.text
    property string icon: ""

    height: 50
    radius: 10
    color: Qt.rgba(0, 0, 0, 0.7)

    Row {
        anchors.centerIn: parent
        spacing: 8
        PlayerIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon.length > 0
            name: root.icon
            size: 20
            color: "white"
        }
        Text {
            id: label
            objectName: root.objectName + "Text"
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.pixelSize: 15
            font.weight: Font.Medium
            textFormat: Text.PlainText
        }
    }
}
