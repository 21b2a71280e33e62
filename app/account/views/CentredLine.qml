import QtQuick
import QtQuick.Layouts
import Yunjian.Frame

// One centred line of a dialog or card.
Text {
    Layout.fillWidth: true
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.ink
    font.pixelSize: 15
}
