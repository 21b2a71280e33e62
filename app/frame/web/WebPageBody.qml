import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The progress line and the body of a web page state: the error view with
// "重新加载", nothing without a view, else the engine's view (only when the
// host initialised the web engine).
Item {
    id: body
    property var webState: null
    clip: true

    Rectangle {
        id: progressLine
        objectName: "webProgressLine"
        z: 2
        width: parent.width
        height: body.webState && body.webState.progressVisible ? 3 : 0
        color: Theme.accentSoft
        Behavior on height { NumberAnimation { duration: 250 } }
        readonly property bool indeterminate: body.webState ? body.webState.progressIndeterminate : true
        Rectangle {
            objectName: "webProgressBar"
            height: parent.height
            color: Theme.accent
            width: progressLine.indeterminate ? parent.width * 0.3 : parent.width * (body.webState ? body.webState.progress : 0) / 100
            SequentialAnimation on x {
                running: progressLine.indeterminate && progressLine.height > 0
                loops: Animation.Infinite
                NumberAnimation { from: -body.width * 0.3; to: body.width; duration: 1200 }
            }
        }
    }

    Rectangle { anchors.fill: parent; color: "white" }

    Loader {
        objectName: "webViewLoader"
        anchors.fill: parent
        active: body.webState && body.webState.hasView && !body.webState.failed && WebEngineSupport.available
        source: "qrc:/Yunjian/Frame/web/EngineWebView.qml"
        onLoaded: item.handle = body.webState.handle
    }

    Column {
        objectName: "webErrorView"
        visible: body.webState ? body.webState.failed : false
        anchors.centerIn: parent
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72; height: 72; radius: 36
            color: "#FDECEC"
            Text { anchors.centerIn: parent; text: "!"; color: "#E5484D"; font.pixelSize: 34; font.bold: true }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "加载失败"
            textFormat: Text.PlainText
            color: "#1B1C22"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "请检查网络后重试"
            textFormat: Text.PlainText
            color: Theme.faintInk
            font.pixelSize: 14
        }
        Button {
            id: webReload
            objectName: "webReload"
            contentItem: Text {
                text: webReload.text
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 120
                implicitHeight: 40
                radius: 20
                opacity: webReload.down ? 0.8 : 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "#3D8BFF" }
                    GradientStop { position: 1.0; color: "#6DB9FF" }
                }
            }
            anchors.horizontalCenter: parent.horizontalCenter
            text: "重新加载"
            onClicked: body.webState.reload()
        }
    }
}
