import QtQuick
import Yunjian.Frame

// A rounded button with a horizontal gradient and a label that reads on it
// (white in the light theme).
Rectangle {
    id: button
    property string label: ""
    property color from: Theme.gradientStart
    property color to: Theme.gradientEnd
    property int fontSize: 16
    signal clicked()
    signal pressedChanged2(bool down)

    radius: height / 2
    implicitHeight: 48
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: button.from }
        GradientStop { position: 1; color: button.to }
    }
    Text {
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: Theme.onFill(button.from, button.to)
        font.pixelSize: button.fontSize
        font.weight: Font.Bold
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
        onPressed: button.pressedChanged2(true)
        onReleased: button.pressedChanged2(false)
        onCanceled: button.pressedChanged2(false)
    }
}
