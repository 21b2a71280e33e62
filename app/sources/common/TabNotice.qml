import QtQuick
import Yunjian.Frame

// The one-line notice across the top of a hub tab, 40 high.
Rectangle {
    property alias text: label.text
    height: 40
    color: Theme.accentSoft
    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        textFormat: Text.PlainText
        color: Theme.softInk
        font.pixelSize: 11
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
