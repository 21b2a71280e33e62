import QtQuick
import Yunjian.Playback

// Covers the player while the episode plays on a television: the device's
// name, the player's status and the title of what is cast.
Rectangle {
    id: root
    objectName: "castOverlay"

    property var controller: null   // PlayerController

    color: Qt.rgba(0, 0, 0, 0.87)
    visible: CastState.isCasting

    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8

        PlayerIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cast"
            size: 44
            color: "white"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: CastState.castDeviceName
            color: "white"
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "当前状态: " + (root.controller ? root.controller.statusText : "")
            color: "#FFEB3B"
            font.pixelSize: 13
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: PlayerGlobals.videoName + " " + PlayerGlobals.episodeName
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
