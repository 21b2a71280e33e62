import QtQuick

// Red background behind a list row while it is swiped away. Rows that use it
// keep the same bottom margin (12) and corner radius (16).
Item {
    objectName: "swipeDeleteBackground"
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 12
        radius: 16
        color: "#F44336"
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "\u{1F5D1}"
            color: "white"
            font.pixelSize: 28
            textFormat: Text.PlainText
        }
    }
}
