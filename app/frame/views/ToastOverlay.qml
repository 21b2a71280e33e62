import QtQuick
import QtQuick.Controls
import Yunjian.Platform

// The application's toasts and loading indicator, drawn above every page.
Item {
    id: overlay
    objectName: "toastOverlay"
    anchors.fill: parent
    z: 1000

    ListModel { id: toasts }

    Connections {
        target: Toast
        function onToastShown(text, durationMs) {
            toasts.append({ text: text, durationMs: durationMs })
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        // Above the controls a page keeps at the bottom (the reader's style panel).
        anchors.bottomMargin: Math.max(parent.height * 0.18, Toast.bottomReserve + 16)
        spacing: 8
        Repeater {
            model: toasts
            Rectangle {
                id: bubble
                objectName: "toast"
                anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                width: Math.min(label.implicitWidth + 32, overlay.width - 48)
                height: label.implicitHeight + 20
                radius: 10
                color: "#DD333333"
                Text {
                    id: label
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, overlay.width - 80)
                    text: model.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    font.pixelSize: 15
                }
                Timer {
                    interval: model.durationMs
                    running: true
                    onTriggered: toasts.remove(index)
                }
            }
        }
    }

    Rectangle {
        objectName: "loadingToast"
        visible: Toast.loading
        anchors.centerIn: parent
        width: 96
        height: 96
        radius: 12
        color: "#CC333333"
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }
}
