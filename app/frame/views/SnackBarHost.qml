import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The snack bar of the root: a plain text at the bottom, or a titled bar
// (title and message, optional colours) at the top.
Rectangle {
    id: host
    objectName: SnackBar.titled ? "titledSnackBar" : "snackBar"
    visible: SnackBar.showing
    readonly property bool titled: SnackBar.titled
    readonly property color ink: SnackBar.textColor !== "" ? SnackBar.textColor : "white"
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.margins: 12
    // Placed by y, not by switching anchors: a top and a bottom anchor both
    // set for a moment would stretch the bar over the page.
    y: titled ? 36 : parent.height - height - 12
    height: column.implicitHeight + 28
    radius: titled ? 10 : 6
    color: SnackBar.background !== "" ? SnackBar.background : (Theme.isDark ? "#4A4A4A" : "#323232")
    z: 900

    Column {
        id: column
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        spacing: 4
        Text {
            objectName: "snackBarTitle"
            visible: host.titled
            width: parent.width
            text: SnackBar.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.bold: true
            font.pixelSize: 16
            color: host.ink
        }
        Text {
            id: snackText
            objectName: "snackBarMessage"
            width: parent.width
            text: SnackBar.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: host.ink
        }
    }
}
