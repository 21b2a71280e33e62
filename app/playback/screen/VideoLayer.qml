import QtQuick
import Yunjian.Playback

// The bottom layer of the player: the picture of the current video player on
// black, fitted into the box or cropped to fill it, and across its top one of
// two amber hint strips (the short-video warning wins over the start tip);
// while the top bar shows, the strip moves under it so the two stay readable.
Rectangle {
    id: root
    objectName: "videoLayer"

    property var controller: null   // PlayerController
    // where the strips start: under the top bar while it shows
    property real hintTop: 0

    readonly property bool shortVideo: controller !== null && controller.isShortVideo
    readonly property bool tipShown: controller !== null && controller.tipVisible && !shortVideo

    color: "black"

    VideoSurface {
        objectName: "videoSurface"
        anchors.fill: parent
        player: PlayerGlobals.videoController
        fillMode: root.controller && root.controller.fillVideo ? VideoSurface.Crop : VideoSurface.Fit
    }

    HintStrip {
        objectName: "shortVideoHint"
        visible: root.shortVideo
        text: "检测到视频长度小于6分钟，如时长不对请切换非【官方】源观看"
    }

    HintStrip {
        objectName: "tipHint"
        visible: root.tipShown
        text: "如果播放有声音黑屏请切换线路解决"
    }

    component HintStrip: Rectangle {
        property alias text: label.text
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: root.hintTop }
        height: 36
        color: Qt.rgba(0, 0, 0, 0.7)

        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 16)
            spacing: 6
            PlayerIcon {
                name: "warning"
                size: 14
                color: "#FFC107"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                objectName: "hintText"
                width: Math.min(implicitWidth, parent.parent.width - 16 - 20)
                anchors.verticalCenter: parent.verticalCenter
                color: "#FFC107"
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
}
