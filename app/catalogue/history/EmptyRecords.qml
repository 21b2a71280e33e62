import QtQuick
import Yunjian.Frame

// The centred empty state of the record pages.
Column {
    id: emptyView
    property string title: ""
    property string hint: ""
    // a clock for the history, a heart for the favourites
    property string icon: "◷"
    spacing: 10
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 84; height: 84; radius: 42
        color: Theme.accentSoft
        Text { objectName: "emptyRecordsIcon"; anchors.centerIn: parent; text: emptyView.icon; font.pixelSize: 36; color: Theme.accent }
    }
    Text { anchors.horizontalCenter: parent.horizontalCenter; text: parent.title; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 17; font.weight: Font.DemiBold }
    Text { anchors.horizontalCenter: parent.horizontalCenter; text: parent.hint; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 13 }
}
