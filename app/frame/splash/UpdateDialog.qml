import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The update dialog: icon, "发现新版本", the release notes, and the buttons
// ("下次再说" only when the update is not forced, then "立即更新").
Rectangle {
    id: dialog
    objectName: "updateDialog"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property bool dark: Theme.isDark
    readonly property bool forced: routeArgs.forced === true
    readonly property string secondText: routeArgs.secondText || ""

    implicitWidth: Math.min(ScreenMetrics.logicalScreenWidth * 0.82, 400)
    implicitHeight: body.implicitHeight
    width: implicitWidth
    height: implicitHeight
    color: dark ? "#1E1F2A" : "#FFFFFF"

    // The 60 % black barrier around the card, drawn in window coordinates.
    Item {
        id: barrier
        z: -1
        property real px: 0
        property real py: 0
        readonly property color shade: Qt.rgba(0, 0, 0, 0.6)
        function update() {
            const p = dialog.mapToItem(null, 0, 0)
            px = Math.round(p.x)
            py = Math.round(p.y)
        }
        Rectangle { color: barrier.shade; x: -barrier.px; y: -barrier.py; width: dialog.Window.width; height: barrier.py }
        Rectangle { color: barrier.shade; x: -barrier.px; y: dialog.height; width: dialog.Window.width; height: dialog.Window.height - barrier.py - dialog.height }
        Rectangle { color: barrier.shade; x: -barrier.px; y: 0; width: barrier.px; height: dialog.height }
        Rectangle { color: barrier.shade; x: dialog.width; y: 0; width: dialog.Window.width - barrier.px - dialog.width; height: dialog.height }
    }
    Component.onCompleted: Qt.callLater(barrier.update)
    onWidthChanged: Qt.callLater(barrier.update)
    onHeightChanged: Qt.callLater(barrier.update)
    Connections {
        target: dialog.Window.window
        function onWidthChanged() { Qt.callLater(barrier.update) }
        function onHeightChanged() { Qt.callLater(barrier.update) }
    }

    Column {
        id: body
        width: parent.width

        Item { width: 1; height: 26 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64; radius: 32
            gradient: Gradient {
                GradientStop { position: 0; color: "#6C7BFF" }
                GradientStop { position: 1; color: "#3D8BFF" }
            }
            Text {
                anchors.centerIn: parent
                text: "↑"
                color: "white"
                font.pixelSize: 32
                font.bold: true
                textFormat: Text.PlainText
            }
        }
        Item { width: 1; height: 16 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: dialog.routeArgs.title || "发现新版本"
            color: dialog.dark ? "#F2F3F7" : "#1B1C22"
            font.pixelSize: 19
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 12 }
        Flickable {
            id: notes
            x: 24
            width: parent.width - 48
            height: Math.min(contentHeight, ScreenMetrics.logicalScreenHeight * 0.35)
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Text {
                id: content
                objectName: "updateContent"
                width: notes.width
                text: dialog.routeArgs.content || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.4
                color: dialog.dark ? "#B9BCC8" : "#5A5D6B"
                font.pixelSize: 14
            }
        }
        Item { width: 1; height: 22 }
        Rectangle { width: parent.width; height: 1; color: dialog.dark ? "#2E303D" : "#ECEDF2" }
        Row {
            width: parent.width
            height: 52
            Item {
                visible: !dialog.forced && dialog.secondText.length > 0
                width: visible ? (parent.width - 1) / 2 : 0
                height: parent.height
                Text {
                    anchors.centerIn: parent
                    text: dialog.secondText
                    color: dialog.dark ? "#9EA2B2" : Theme.faintInk
                    font.pixelSize: 16
                    textFormat: Text.PlainText
                }
                MouseArea {
                    objectName: "laterButton"
                    anchors.fill: parent
                    onClicked: Dialogs.answer(dialog.routeId, dialog.secondText)
                }
            }
            Rectangle {
                visible: !dialog.forced && dialog.secondText.length > 0
                width: visible ? 1 : 0
                height: parent.height
                color: dialog.dark ? "#2E303D" : "#ECEDF2"
            }
            Item {
                width: (!dialog.forced && dialog.secondText.length > 0) ? (parent.width - 1) / 2 : parent.width
                height: parent.height
                Text {
                    anchors.centerIn: parent
                    text: dialog.routeArgs.updateText || "立即更新"
                    color: dialog.dark ? "#6EA8FF" : "#3D8BFF"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                }
                MouseArea {
                    objectName: "updateButton"
                    anchors.fill: parent
                    onClicked: Dialogs.answer(dialog.routeId, dialog.routeArgs.updateText || "立即更新")
                }
            }
        }
    }
}
