import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Yunjian.Frame

// ColorPickerDialog "Pick a color!": a saturation/value area (300 wide, 0.8 as
// high) with a hue slider below, and the picked colour's RGB, HSV and HSL
// values. "确定" emits chosen with the picked colour; tapping outside closes
// it with nothing. Open with show(initialColour).
Popup {
    id: dialog
    objectName: "colorPickerDialog"
    property real hue: 0
    property real saturation: 0
    property real value: 1
    property real alpha: 1
    readonly property color picked: Qt.hsva(hue, saturation, value, alpha)
    signal chosen(color colour)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    padding: 16
    width: 300 + 2 * padding
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 40)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { color: Theme.card; radius: 12; border.color: Theme.cardBorder }

    function show(initial) {
        var c = Qt.color(initial)
        hue = Math.max(0, c.hsvHue)
        saturation = c.hsvSaturation
        value = c.hsvValue
        alpha = c.a
        open()
    }
    function hex2(v) { var s = Math.round(v * 255).toString(16).toUpperCase(); return s.length < 2 ? "0" + s : s }

    contentItem: Flickable {
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        Column {
            id: body
            width: 300
            spacing: 12
            Text { text: "Pick a color!"; color: Theme.ink; font.pixelSize: 18; font.bold: true }

            // Saturation left to right, value top to bottom.
            Rectangle {
                id: area
                objectName: "colorPickerArea"
                width: 300
                height: 240
                color: Qt.hsva(dialog.hue, 1, 1, 1)
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#FFFFFFFF" }
                        GradientStop { position: 1; color: "#00FFFFFF" }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#00000000" }
                        GradientStop { position: 1; color: "#FF000000" }
                    }
                }
                Rectangle {
                    x: dialog.saturation * area.width - 9
                    y: (1 - dialog.value) * area.height - 9
                    width: 18; height: 18; radius: 9
                    color: "transparent"
                    border.color: dialog.value > 0.5 ? "#000000" : "#FFFFFF"
                    border.width: 2
                }
                MouseArea {
                    anchors.fill: parent
                    function pick(mouse) {
                        dialog.saturation = Math.max(0, Math.min(1, mouse.x / width))
                        dialog.value = 1 - Math.max(0, Math.min(1, mouse.y / height))
                    }
                    onPressed: mouse => pick(mouse)
                    onPositionChanged: mouse => pick(mouse)
                }
            }

            Row {
                spacing: 12
                Rectangle {
                    objectName: "colorPickerSwatch"
                    width: 40; height: 40; radius: 20
                    color: dialog.picked
                    border.color: Theme.cardBorder
                }
                Rectangle {
                    id: hueBar
                    objectName: "colorPickerHue"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 248; height: 16; radius: 8
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: "#FF0000" }
                        GradientStop { position: 0.167; color: "#FFFF00" }
                        GradientStop { position: 0.333; color: "#00FF00" }
                        GradientStop { position: 0.5; color: "#00FFFF" }
                        GradientStop { position: 0.667; color: "#0000FF" }
                        GradientStop { position: 0.833; color: "#FF00FF" }
                        GradientStop { position: 1.0; color: "#FF0000" }
                    }
                    Rectangle {
                        x: dialog.hue * hueBar.width - 9
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18; height: 18; radius: 9
                        color: Qt.hsva(dialog.hue, 1, 1, 1)
                        border.color: "white"
                        border.width: 3
                    }
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        function pick(mouse) { dialog.hue = Math.max(0, Math.min(0.9999, (mouse.x - 8) / hueBar.width)) }
                        onPressed: mouse => pick(mouse)
                        onPositionChanged: mouse => pick(mouse)
                    }
                }
            }

            Grid {
                columns: 1
                rowSpacing: 4
                Repeater {
                    model: [
                        ["HEX", "#" + dialog.hex2(dialog.alpha) + dialog.hex2(dialog.picked.r) + dialog.hex2(dialog.picked.g) + dialog.hex2(dialog.picked.b)],
                        ["RGB", Math.round(dialog.picked.r * 255) + ", " + Math.round(dialog.picked.g * 255) + ", " + Math.round(dialog.picked.b * 255)],
                        ["HSV", Math.round(dialog.hue * 360) + "°, " + Math.round(dialog.saturation * 100) + "%, " + Math.round(dialog.value * 100) + "%"],
                        ["HSL", Math.round(Math.max(0, dialog.picked.hslHue) * 360) + "°, " + Math.round(dialog.picked.hslSaturation * 100) + "%, " + Math.round(dialog.picked.hslLightness * 100) + "%"]
                    ]
                    delegate: Row {
                        required property var modelData
                        spacing: 8
                        Text { width: 36; text: modelData[0]; color: Theme.faintInk; font.pixelSize: 13 }
                        Text { text: modelData[1]; color: Theme.ink; font.pixelSize: 13 }
                    }
                }
            }

            Button {
                objectName: "colorPickerConfirm"
                anchors.right: parent.right
                text: "确定"
                highlighted: true
                Material.accent: Theme.accentDeep
                onClicked: { var c = dialog.picked; dialog.close(); dialog.chosen(c) }
            }
        }
    }
}
