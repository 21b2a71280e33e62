import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// A pill-shaped gradient button (the hub's add buttons, the dialogs' main
// buttons). `outlined` draws the secondary look.
AbstractButton {
    id: button
    property string glyph: ""
    property bool outlined: false
    implicitHeight: 48
    implicitWidth: label.implicitWidth + 48
    background: Rectangle {
        radius: height / 2
        border.width: button.outlined ? 1.5 : 0
        border.color: Theme.accent
        gradient: button.outlined ? null : fill
        color: button.outlined ? "transparent" : Theme.accent
        opacity: button.down ? 0.8 : 1
        Gradient {
            id: fill
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.gradientStart }
            GradientStop { position: 1; color: Theme.gradientEnd }
        }
    }
    contentItem: Text {
        id: label
        text: (button.glyph.length ? button.glyph + "  " : "") + button.text
        textFormat: Text.PlainText
        color: button.outlined ? Theme.accent : Theme.onAccent
        font.pixelSize: 15
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
