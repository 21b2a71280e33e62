import QtQuick
import Yunjian.Frame

// The account pages' top bar: the back button and the title.
Rectangle {
    property string title: ""
    implicitHeight: 56
    color: Theme.bar
    BackButton { objectName: "accountTopBarBack"; anchors { left: parent.left; verticalCenter: parent.verticalCenter } }
    Text {
        anchors.centerIn: parent
        text: parent.title
        textFormat: Text.PlainText
        color: Theme.ink
        font.pixelSize: 18
        font.weight: Font.Bold
    }
}
