import QtQuick
import Yunjian.Frame

// The face of a prebuilt episode button: the name centred (13) on a box of
// radius 12; the current episode's in the accent gradient with white
// semi-bold text, the others neutral with a thin border.
Rectangle {
    id: face
    property string name
    property bool current: false
    signal tapped()

    readonly property bool dark: Theme.isDark
    radius: 12
    color: dark ? Qt.rgba(1, 1, 1, 0.08) : "#F5F5F5"
    border.width: current ? 0 : 1
    border.color: dark ? Qt.rgba(1, 1, 1, 0.15) : "#E0E0E0"
    opacity: tap.pressed ? 0.8 : 1

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        visible: face.current
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#3D8BFF" }
            GradientStop { position: 1.0; color: "#6DB9FF" }
        }
    }
    Text {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        text: face.name
        textFormat: Text.PlainText
        color: face.current ? "white" : (face.dark ? "#E6E7EC" : "#1B1C22")
        font.pixelSize: 13
        font.weight: face.current ? Font.DemiBold : Font.Normal
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: face.tapped()
    }
}
