import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// Shown over the player once every line failed: an error badge, "播放失败",
// a hint, and the two ways on — another source ("换源") or the same episode
// again ("重试").
Rectangle {
    id: root
    objectName: "playFailureView"

    property int routeId: 0
    readonly property bool wide: ScreenMetrics.isWideScreen
    property var session: null
    property var lines: null

    color: "black"

    Component.onCompleted: {
        lines = Controllers.ensure("LineListController", routeId)
        session = Controllers.find("PlaySessionController")
    }

    Column {
        anchors.centerIn: parent
        spacing: root.wide ? 12 : 9

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.wide ? 60 : 48
            height: width
            radius: width / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#FF4D4F" }
                GradientStop { position: 1.0; color: "#FF8A3D" }
            }
            PlayerIcon {
                anchors.centerIn: parent
                name: "error"
                size: root.wide ? 36 : 30
                color: "white"
            }
        }

        Text {
            objectName: "failureTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "播放失败"
            color: "white"
            font.pixelSize: root.wide ? 18 : 16
            font.weight: Font.DemiBold
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: hint.implicitWidth + 24
            height: hint.implicitHeight + 8
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                id: hint
                objectName: "failureHint"
                anchors.centerIn: parent
                text: "失败了？点击换源试试"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: root.wide ? 13 : 12
            }
        }

        Item { width: 1; height: root.wide ? 4 : 2 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: root.wide ? 16 : 12

            FailureButton {
                objectName: "switchSourceButton"
                text: "换源"
                icon: "switch"
                primary: true
                onClicked: if (root.session) root.session.switchSourceAction()
            }
            FailureButton {
                objectName: "retryEpisodeButton"
                text: "重试"
                icon: "rotate"
                onClicked: if (root.session) root.session.retryEpisode()
            }
        }
    }

    component FailureButton: Rectangle {
        id: button
        property string text
        property string icon
        property bool primary: false
        signal clicked()

        width: root.wide ? 104 : 88
        height: root.wide ? 38 : 34
        radius: height / 2
        color: primary ? "#3D8BFF" : Qt.rgba(1, 1, 1, 0.12)
        border.width: primary ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.3)
        opacity: mouse.pressed ? 0.75 : 1

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: button.primary
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#3D8BFF" }
                GradientStop { position: 1.0; color: "#6DB9FF" }
            }
        }

        Row {
            anchors.centerIn: parent
            spacing: 5
            PlayerIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.icon
                size: root.wide ? 16 : 14
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: "white"
                font.pixelSize: root.wide ? 15 : 14
                font.weight: Font.Medium
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }
}
