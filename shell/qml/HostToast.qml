import QtQuick

// A short notice near the bottom of a window: fades in, stays, fades out and
// removes itself. Its frame is given by the host.
Rectangle {
    id: toast
    property alias text: label.text

    objectName: "hostToast"
    z: 10000
    opacity: 0
    radius: 10
    clip: true
    color: Qt.rgba(1, 1, 1, 0.85)

    Text {
        id: label
        anchors.centerIn: parent
        width: toast.width - 16
        textFormat: Text.PlainText
        color: "red"
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    SequentialAnimation {
        running: true
        NumberAnimation { target: toast; property: "opacity"; from: 0; to: 1; duration: 300 }
        PauseAnimation { duration: 2000 }
        NumberAnimation { target: toast; property: "opacity"; to: 0; duration: 4000 }
        ScriptAction { script: toast.destroy() }
    }
}
