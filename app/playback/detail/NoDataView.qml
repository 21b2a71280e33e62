import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// Takes the detail panel's place when the video's detail gave no line: what
// may have gone wrong, a link to other sources and "重试一下", which loads the
// detail again.
Rectangle {
    id: root
    objectName: "noDataView"

    readonly property bool dark: Theme.isDark
    readonly property color ink: dark ? "#F0F1F5" : "#1B1C22"
    readonly property color softInk: dark ? "#9EA1AF" : Theme.faintInk
    readonly property color accent: dark ? "#6EA8FF" : "#3D8BFF"

    color: dark ? "#121212" : "#F2F3F7"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 10

        Rectangle {
            objectName: "noDataBadge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 76
            radius: 38
            color: Qt.rgba(0.24, 0.55, 1, root.dark ? 0.18 : 0.1)
            PlayerIcon {
                anchors.centerIn: parent
                name: "search"
                size: 38
                color: root.accent
            }
        }

        Item { width: 1; height: 4 }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "抱歉无数据"
            color: root.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "1、可能网络不好重新打开试一下"
            color: root.softInk
            font.pixelSize: 14
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            Text {
                text: "2、源失效:"
                color: root.softInk
                font.pixelSize: 14
            }
            Text {
                objectName: "openSourceSearchLink"
                text: "点击选择其他源"
                color: root.accent
                font.pixelSize: 14
                font.weight: Font.Medium
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: root.openSourceSearch()
                }
            }
        }

        Item { width: 1; height: 10 }

        Rectangle {
            objectName: "noDataRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 132
            height: 40
            radius: 20
            opacity: retryTap.pressed ? 0.8 : 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#3D8BFF" }
                GradientStop { position: 1.0; color: "#6DB9FF" }
            }
            property string text: "重试一下"
            Text {
                anchors.centerIn: parent
                text: parent.text
                color: Theme.onFill("#3D8BFF", "#6DB9FF")
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            MouseArea {
                id: retryTap
                anchors.fill: parent
                onClicked: root.retry()
            }
        }
    }

    function retry() {
        const s = Controllers.find("PlaySessionController")
        if (s)
            s.retry()
    }

    function openSourceSearch() {
        const s = Controllers.find("PlaySessionController")
        if (s)
            s.openSourceSearch()
    }
}
