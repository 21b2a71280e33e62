import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The bottom sheet for a viewer's own danmaku: four colours, a one-line
// input and a send button. The input also sends when it loses the focus
// with text in it (DanmakuController.composerFocusChanged).
Rectangle {
    id: composer
    objectName: "danmakuComposer"

    property int routeId: 0
    property var routeArgs: ({})
    property var controller: Controllers.ensure("DanmakuController", 0)

    readonly property var swatches: ["#F44336", "#FFEB3B", "#4CAF50", "#FFFFFF"]
    // Every opening starts on white; the colour last sent with stays on the
    // controller only for the focus-loss send.
    property color selectedColour: "#FFFFFF"

    implicitWidth: 390
    implicitHeight: column.implicitHeight + 32
    color: Theme.card
    radius: 14

    function send() {
        if (!controller || controller.composedText.length === 0)
            return
        controller.sendComposed(selectedColour)
    }

    Component.onCompleted: {
        if (controller)
            controller.composerRouteId = routeId
        input.forceActiveFocus()
    }
    Component.onDestruction: {
        if (controller && controller.composerRouteId === routeId)
            controller.composerRouteId = 0
    }

    Connections {
        target: composer.controller
        function onComposerCleared() {
            input.clear()
            input.focus = false
            sendButton.forceActiveFocus()
        }
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 14

        Row {
            objectName: "swatchRow"
            spacing: 18
            Repeater {
                model: composer.swatches
                delegate: Item {
                    id: swatch
                    required property string modelData
                    required property int index
                    readonly property bool selected: Qt.colorEqual(composer.selectedColour, modelData)
                    objectName: "swatch" + index
                    width: 36; height: 36

                    // The glow in the swatch's own colour.
                    Rectangle {
                        anchors.centerIn: parent
                        width: 46; height: 46; radius: 23
                        color: swatch.modelData
                        opacity: swatch.selected ? 0.35 : 0
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 18
                        color: swatch.modelData
                        border.width: swatch.selected ? 2 : (swatch.index === 3 ? 1 : 0)
                        border.color: swatch.selected ? "#3D8BFF" : Theme.cardBorder
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: swatch.selected
                        text: "✓"
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        font.bold: true
                        color: swatch.index === 3 ? "black" : "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: composer.selectedColour = swatch.modelData
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: parent.width - sendButton.width - parent.spacing
                height: 40
                radius: 20
                color: Theme.chip
                TextField {
                    id: input
                    objectName: "danmakuInput"
                    anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
                    background: null
                    maximumLength: composer.controller ? composer.controller.maxTextLength : 32767
                    placeholderText: "发个弹幕~"
                    placeholderTextColor: Theme.faintInk
                    color: Theme.ink
                    font.pixelSize: 15
                    selectByMouse: true
                    onTextChanged: if (composer.controller) composer.controller.composedText = text
                    onAccepted: if (text.length > 0) composer.send()
                    onActiveFocusChanged: if (composer.controller) composer.controller.composerFocusChanged(activeFocus)
                }
            }
            Rectangle {
                id: sendButton
                objectName: "danmakuSendButton"
                width: 40; height: 40; radius: 20
                activeFocusOnTab: true
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: "发"
                    textFormat: Text.PlainText
                    color: Theme.onAccent
                    font.pixelSize: 16
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: composer.send()
                }
            }
        }
    }
}
