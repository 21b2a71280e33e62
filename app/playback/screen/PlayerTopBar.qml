import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The top row of the player's controls. Plain row (not fullscreen): 48 high,
// 12 in from both sides, back (pauses and leaves), the title, a 40-wide gap.
// Fullscreen: 56 high on a wide screen (else 48) on a dark gradient, inset
// by the safe area (left and right both 16 + the notch side's inset), with
// the clock (read when the bar is built) and the fill pill ("铺满" / "原始").
Item {
    id: root
    objectName: "playerTopBar"

    property var controller: null   // PlayerController
    // the bar reacts only while it shows
    property bool interactive: true

    readonly property bool fullscreen: PlayerGlobals.isFullscreen
    readonly property real sideInset: fullscreen
        ? 16 + (PlayerGlobals.landscapeRight ? ScreenMetrics.safeRight : ScreenMetrics.safeLeft) : 12
    readonly property real topInset: fullscreen ? ScreenMetrics.safeTop : 0
    // a plain value, read when the bar is built
    property string clock: ""

    height: topInset + (fullscreen && ScreenMetrics.isWideScreen ? 56 : 48)

    Component.onCompleted: clock = PlayerGlobals.clockText
    onFullscreenChanged: clock = PlayerGlobals.clockText

    Rectangle {
        anchors.fill: parent
        visible: root.fullscreen
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.6) }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }

    Row {
        id: row
        anchors {
            fill: parent
            topMargin: root.topInset
            leftMargin: root.sideInset
            rightMargin: root.sideInset
        }
        spacing: 8

        Rectangle {
            objectName: "playerBackButton"
            width: 32
            height: 32
            radius: 16
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 1, 1, 0.15)
            PlayerIcon {
                anchors.centerIn: parent
                name: "back"
                size: 20
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.interactive
                onClicked: if (root.controller) root.controller.topBarBack()
            }
        }

        Text {
            objectName: "playerTitle"
            width: row.width - 32 - row.spacing
                   - (root.fullscreen ? clockPill.width + fillPill.width + 2 * row.spacing : 40 + row.spacing)
            anchors.verticalCenter: parent.verticalCenter
            text: PlayerGlobals.videoName + " " + PlayerGlobals.episodeName
            color: "white"
            font.pixelSize: root.fullscreen ? 14 : 15
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }

        Item { width: 40; height: 1; visible: !root.fullscreen }

        Rectangle {
            id: clockPill
            objectName: "clockPill"
            visible: root.fullscreen
            width: clockText.implicitWidth + 24
            height: 28
            radius: 16
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 1, 1, 0.15)
            Text {
                id: clockText
                anchors.centerIn: parent
                text: root.clock
                color: "white"
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }

        Rectangle {
            id: fillPill
            objectName: "fillPill"
            visible: root.fullscreen
            width: fillText.implicitWidth + 24
            height: 28
            radius: 16
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 1, 1, 0.15)
            Text {
                id: fillText
                objectName: "fillPillText"
                anchors.centerIn: parent
                text: root.controller && root.controller.fillVideo ? "原始" : "铺满"
                color: "white"
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.interactive
                onClicked: if (root.controller) root.controller.setFillVideo(!root.controller.fillVideo)
            }
        }
    }
}
