import QtQuick

// A chip of the player's panels: the selected one on the accent gradient
// with a bold white label, the others dim on a faint face with a thin border.
Rectangle {
    id: root

    property string label
    property bool selected: false
    property bool enabledChip: true
    signal clicked()

    implicitWidth: Math.max(64, chipLabel.implicitWidth + 28)
    implicitHeight: 36
    radius: 10
    border.width: selected ? 0 : 1
    border.color: Qt.rgba(1, 1, 1, 0.12)
    color: Qt.rgba(1, 1, 1, 0.08)
    opacity: enabledChip ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        visible: root.selected
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#3D8BFF" }
            GradientStop { position: 1.0; color: "#6DB9FF" }
        }
    }

    Text {
        id: chipLabel
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 16)
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: root.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
        font.pixelSize: 13
        font.weight: root.selected ? Font.DemiBold : Font.Normal
    }

    MouseArea { anchors.fill: parent; onClicked: root.clicked() }
}
