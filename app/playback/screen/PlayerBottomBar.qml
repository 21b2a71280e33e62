import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The bottom control bar: play/pause, the position, a progress slider that
// seeks when released, the duration, the next episode and the fullscreen
// toggle. Fades in and out in 300 ms with the bottom controls; hidden while
// the screen is locked.
Item {
    id: root
    objectName: "bottomBar"

    property int routeId: 0
    property var controller: null   // PlayerController
    property bool animated: true
    property var controlBar: null   // ControlBarController

    readonly property bool shown: PlayerGlobals.bottomControlsVisible && !PlayerGlobals.screenLocked
    readonly property bool fullscreen: PlayerGlobals.isFullscreen

    height: fullscreen ? 56 : 44
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        enabled: root.animated
        NumberAnimation { duration: 300; easing.type: root.shown ? Easing.OutCubic : Easing.InCubic }
    }

    Component.onCompleted: controlBar = Controllers.ensure("ControlBarController", routeId)

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.65) }
        }
    }

    // taps between the buttons stay on the bar
    MouseArea { anchors.fill: parent }

    Row {
        id: row
        anchors { fill: parent; leftMargin: root.fullscreen ? 16 : 8; rightMargin: root.fullscreen ? 16 : 8 }
        spacing: 4

        BarButton {
            objectName: "playPauseButton"
            icon: PlayerGlobals.isPlaying ? "pause" : "play"
            onClicked: if (root.controller) root.controller.togglePlayPause()
        }

        Text {
            id: positionText
            objectName: "positionText"
            anchors.verticalCenter: parent.verticalCenter
            text: ScreenMetrics.formatPlayTime(progress.pressed ? progress.value : PlayerGlobals.positionMs)
            color: "white"
            font.pixelSize: 11
        }

        Slider {
            id: progress
            objectName: "progressSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(40, row.width - 3 * 36 - positionText.width - durationText.width - 5 * row.spacing)
            height: 32
            from: 0
            to: Math.max(1, PlayerGlobals.durationMs)
            live: true
            leftPadding: 6
            rightPadding: 6

            onPressedChanged: {
                PlayerGlobals.progressDragging = pressed
                if (!pressed && root.controller) {
                    root.controller.seekTo(Math.round(value))
                    root.controller.restartControlsHideTimer()
                }
            }

            background: Rectangle {
                x: progress.leftPadding
                y: progress.topPadding + progress.availableHeight / 2 - height / 2
                width: progress.availableWidth
                height: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.3)
                Rectangle {
                    width: progress.visualPosition * parent.width
                    height: parent.height
                    radius: 1.5
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: "#3D8BFF" }
                        GradientStop { position: 1.0; color: "#6DB9FF" }
                    }
                }
            }
            handle: Rectangle {
                x: progress.leftPadding + progress.visualPosition * (progress.availableWidth - width)
                y: progress.topPadding + progress.availableHeight / 2 - height / 2
                width: progress.pressed ? 14 : 11
                height: width
                radius: width / 2
                color: "white"
            }
        }

        Text {
            id: durationText
            objectName: "durationText"
            anchors.verticalCenter: parent.verticalCenter
            text: ScreenMetrics.formatPlayTime(PlayerGlobals.durationMs)
            color: "white"
            font.pixelSize: 11
        }

        BarButton {
            objectName: "nextEpisodeButton"
            icon: "next"
            onClicked: if (root.controller) root.controller.nextEpisode()
        }

        BarButton {
            objectName: "fullscreenButton"
            icon: "fullscreen"
            onClicked: {
                if (root.controlBar && typeof root.controlBar.toggleFullscreen === "function")
                    root.controlBar.toggleFullscreen()
            }
        }
    }

    // The slider follows the player except while the finger holds it.
    Binding {
        target: progress
        property: "value"
        value: PlayerGlobals.positionMs
        when: !progress.pressed
        restoreMode: Binding.RestoreNone
    }

    component BarButton: Item {
        id: button
        property string icon
        signal clicked()
        width: 36
        height: 36
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        PlayerIcon {
            anchors.centerIn: parent
            name: button.icon
            size: 22
            color: "white"
            opacity: tap.pressed ? 0.6 : 1
        }
        MouseArea {
            id: tap
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }
}
