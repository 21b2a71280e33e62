import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// "/kaiping": the splash over the start-up chain. It only shows the chain's
// state (progress, status, the "跳过" pill); the chain itself lives on.
RoutePage {
    id: page
    objectName: "splashPage"
    property var controller: null
    readonly property bool dark: Theme.isDark

    // Entrance: the centre block fades in; the particles drift meanwhile.
    property real entrance: 0
    NumberAnimation on entrance {
        id: entranceAnimation
        from: 0; to: 1; duration: 600; easing.type: Easing.OutCubic
        running: false
    }

    Component.onCompleted: {
        controller = Controllers.ensure("SplashController", routeId)
        entranceAnimation.start()
    }

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0.0; color: page.dark ? "#0E0E16" : "#3A2C9E" }
            GradientStop { position: 0.55; color: page.dark ? "#12121C" : "#4552D6" }
            GradientStop { position: 1.0; color: page.dark ? "#08080C" : "#2F7BEA" }
        }
    }

    ParticleLayer {
        id: particles
        anchors.fill: parent
        dark: page.dark
        tick: page.entrance
    }

    Column {
        id: centreBlock
        objectName: "splashCentre"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -24
        width: Math.min(page.width - 64, 360)
        spacing: 0
        opacity: 0.9 + 0.1 * page.entrance

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 92; height: 92; radius: 26
            color: page.dark ? "#1F2030" : "#FFFFFF"
            border.color: Qt.rgba(1, 1, 1, page.dark ? 0.10 : 0.35)
            border.width: 1
            Rectangle {
                anchors.centerIn: parent
                width: 60; height: 60; radius: 18
                gradient: Gradient {
                    GradientStop { position: 0; color: "#5B6CFF" }
                    GradientStop { position: 1; color: "#3D8BFF" }
                }
                Text {
                    anchors.centerIn: parent
                    text: "笺"
                    color: "white"
                    font.pixelSize: 34
                    font.bold: true
                    textFormat: Text.PlainText
                }
            }
        }
        Item { width: 1; height: 22 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "云笺App"
            color: "white"
            font.pixelSize: 30
            font.weight: Font.DemiBold
            font.letterSpacing: 1
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 8 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "全网视频 免费畅享"
            color: Qt.rgba(1, 1, 1, 0.78)
            font.pixelSize: 15
            font.letterSpacing: 3
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 44 }

        // Frosted card with the progress.
        Rectangle {
            objectName: "progressCard"
            width: parent.width
            height: 74
            radius: 18
            color: Qt.rgba(1, 1, 1, page.dark ? 0.06 : 0.14)
            border.color: Qt.rgba(1, 1, 1, page.dark ? 0.08 : 0.22)
            border.width: 1

            Rectangle {
                id: track
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18; topMargin: 20 }
                height: 2
                radius: 1
                color: Qt.rgba(1, 1, 1, 0.22)
                Rectangle {
                    objectName: "progressFill"
                    height: parent.height
                    radius: 1
                    width: parent.width * (page.controller ? page.controller.progress : 0)
                    color: "white"
                    Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                }
            }
            Text {
                objectName: "statusText"
                anchors { left: parent.left; leftMargin: 18; top: track.bottom; topMargin: 14 }
                width: parent.width - 100
                elide: Text.ElideRight
                text: page.controller ? page.controller.statusText : "初始化中..."
                color: Qt.rgba(1, 1, 1, 0.9)
                font.pixelSize: 13
                textFormat: Text.PlainText
            }
            Text {
                objectName: "percentText"
                anchors { right: parent.right; rightMargin: 18; top: track.bottom; topMargin: 14 }
                text: (page.controller ? page.controller.percent : 0) + "%"
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
        }
    }

    // The "跳过" pill.
    Rectangle {
        id: pill
        objectName: "skipPill"
        visible: page.controller ? page.controller.pillVisible : false
        anchors { top: parent.top; right: parent.right; topMargin: 52; rightMargin: 20 }
        width: 66; height: 32; radius: 16
        color: Qt.rgba(0, 0, 0, 0.28)
        border.color: Qt.rgba(1, 1, 1, 0.35)
        border.width: 1
        Text {
            anchors.centerIn: parent
            text: "跳过"
            color: "white"
            font.pixelSize: 14
            textFormat: Text.PlainText
        }
        MouseArea {
            anchors.fill: parent
            onClicked: if (page.controller) page.controller.skipSplash()
        }
    }

    Text {
        objectName: "versionText"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 34 }
        text: page.controller ? page.controller.versionText : ""
        color: Qt.rgba(1, 1, 1, 0.55)
        font.pixelSize: 12
        textFormat: Text.PlainText
    }
}
