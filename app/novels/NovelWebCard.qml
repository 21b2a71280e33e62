import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The load progress line and the rounded card holding a novel web page's
// view (the engine's, when the host initialised it).
Item {
    id: frame
    property var webState: null

    Rectangle {
        id: progressLine
        objectName: "novelWebProgress"
        width: parent.width
        height: frame.webState && frame.webState.progressVisible ? 2 : 0
        opacity: height / 2
        color: Theme.accentSoft
        clip: true
        Behavior on height { NumberAnimation { duration: 250 } }
        readonly property bool indeterminate: frame.webState ? frame.webState.progressIndeterminate : true
        Rectangle {
            height: parent.height
            color: Theme.accent
            width: progressLine.indeterminate ? parent.width * 0.3
                                              : parent.width * (frame.webState ? frame.webState.progress : 0) / 100
            SequentialAnimation on x {
                running: progressLine.indeterminate && progressLine.height > 0
                loops: Animation.Infinite
                NumberAnimation { from: -frame.width * 0.3; to: frame.width; duration: 1200 }
            }
        }
    }

    Rectangle {
        objectName: "novelWebCard"
        anchors { left: parent.left; right: parent.right; top: progressLine.bottom; bottom: parent.bottom; topMargin: 6 }
        radius: 18
        color: Theme.card
        border.color: Theme.cardBorder
        clip: true

        Loader {
            objectName: "novelWebViewLoader"
            anchors.fill: parent
            anchors.margins: 1
            active: frame.webState && frame.webState.handle && WebEngineSupport.available
            source: "qrc:/Yunjian/Frame/web/EngineWebView.qml"
            onLoaded: item.handle = frame.webState.handle
        }
        Column {
            visible: !WebEngineSupport.available
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 8
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "\u{1F310}"
                font.pixelSize: 36
                color: Theme.faintInk
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                text: frame.webState && frame.webState.handle ? frame.webState.handle.pendingAddress : ""
                font.pixelSize: 13
                color: Theme.faintInk
                textFormat: Text.PlainText
            }
        }
    }
}
