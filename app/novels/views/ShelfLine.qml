import QtQuick
import Yunjian.Frame
import Yunjian.Novels

// One line of a shelf item: a small icon and one line of text.
Row {
    id: line
    property string icon: "user"
    property string text: ""
    property color color: Theme.softInk
    property int weight: Font.Normal
    width: parent ? parent.width : 0
    spacing: 6
    NovelIcon { kind: line.icon; color: Theme.faintInk; width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter }
    Text {
        width: line.width - 20
        anchors.verticalCenter: parent.verticalCenter
        text: line.text
        textFormat: Text.PlainText
        color: line.color
        font.pixelSize: 13
        font.weight: line.weight
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
