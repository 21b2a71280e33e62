import QtQuick

// First launch: a single card that asks for a restart.
Rectangle {
    color: "#555555"

    Rectangle {
        objectName: "noticeCard"
        anchors.centerIn: parent
        width: label.width + 16
        height: label.height + 20
        radius: 10
        clip: true
        color: Qt.rgba(1, 1, 1, 0.9)

        Text {
            id: label
            objectName: "noticeText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 300)
            text: "成功，请重启..."
            textFormat: Text.PlainText
            color: "red"
            font.bold: true
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
