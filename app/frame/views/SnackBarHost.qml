import QtQuick
import QtQuick.Controls
import Yunjian.Platform

// The snack bar at the bottom of the root.
Rectangle {
    objectName: "snackBar"
    visible: SnackBar.showing
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: 12
    height: snackText.implicitHeight + 28
    radius: 6
    color: "#323232"
    z: 900
    Text {
        id: snackText
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        text: SnackBar.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
    }
}
