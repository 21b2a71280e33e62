import QtQuick
import Yunjian.Frame

// A source or category chip; highlighted with the tab's blue gradient.
Rectangle {
    id: chip
    property string label: ""
    property bool selected: false
    property bool small: false
    signal tapped()

    width: chipLabel.implicitWidth + (small ? 20 : 28)
    height: small ? 28 : 32
    radius: height / 2
    color: selected ? "#3D8BFF" : Theme.chip
    border.color: selected ? "transparent" : Theme.cardBorder
    gradient: selected ? selectedGradient : null
    Gradient {
        id: selectedGradient
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#3D8BFF" }
        GradientStop { position: 1; color: "#6DB9FF" }
    }
    Text {
        id: chipLabel
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        color: chip.selected ? "white" : Theme.ink
        font.pixelSize: chip.small ? 12 : 14
        font.weight: chip.selected ? Font.DemiBold : Font.Normal
    }
    MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
}
