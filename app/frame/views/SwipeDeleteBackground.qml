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
            // A plain word: the bundled fonts have no trash-can glyph.
            text: "删除"
            color: "white"
            font.pixelSize: 16
            font.bold: true
            textFormat: Text.PlainText
        }
    }
}
