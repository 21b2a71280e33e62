import QtQuick
import Yunjian.Frame

// The account pages' top bar: the back button, which returns to the previous
// page (a snack bar that shows stays until its time is up), and the title.
Rectangle {
    property string title: ""
    implicitHeight: 56
    color: Theme.bar
    BackButton {
        objectName: "accountTopBarBack"
        closesSnackBar: false
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
    }
    Text {
        anchors.centerIn: parent
        text: parent.title
        textFormat: Text.PlainText
        color: Theme.ink
        font.pixelSize: 18
        font.weight: Font.Bold
    }
}
