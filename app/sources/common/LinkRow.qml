import QtQuick
import Yunjian.Frame

// A tappable line of accent text (the group links of the add dialogs).
Text {
    id: link
    signal activated()
    textFormat: Text.PlainText
    color: Theme.accent
    font.pixelSize: 14
    font.underline: true
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}
