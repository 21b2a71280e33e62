import QtQuick
import Yunjian.Frame

// What an empty list of the hub shows: a large glyph, a title and a hint.
Column {
    id: view
    property string glyph: "☰"
    property string title: ""
    property string hint: ""
    spacing: 10
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 96; height: 96; radius: 48
        color: Theme.accentSoft
        Text {
            anchors.centerIn: parent
            text: view.glyph
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: 44
        }
    }
    Item { width: 1; height: 6 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: view.title
        textFormat: Text.PlainText
        color: Theme.ink
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: view.hint
        textFormat: Text.PlainText
        color: Theme.softInk
        font.pixelSize: 13
    }
}
