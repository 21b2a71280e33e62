import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The bottom control bar: the progress row in every orientation (play/pause
// in portrait, position, slider, duration, fullscreen) and, in landscape, the
// button row (play/pause, next episode, "发弹幕", "弹幕"; "倍速", "换源",
// "选集", "片头尾", "修复"). Heights and insets come from the
// ControlBarController's geometry. Fades with the bottom controls; hidden
// while the screen is locked.
Item {
    id: root
    objectName: "bottomBar"

    property int routeId: 0
    property var controller: null   // PlayerController
    property bool animated: true
    property var controlBar: null   // ControlBarController
    property var danmaku: null      // DanmakuController

    readonly property bool shown: PlayerGlobals.bottomControlsVisible && !PlayerGlobals.screenLocked
    readonly property bool fullscreen: PlayerGlobals.isFullscreen
    readonly property bool landscape: ScreenMetrics.isLandscape
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property bool enlarged: controller !== null && controller.enlarged
    readonly property int progressHeight: controlBar ? controlBar.progressRowHeight(fullscreen, wide, enlarged) : 56
    readonly property int buttonsHeight: controlBar ? controlBar.buttonRowHeight(landscape, wide, enlarged) : 0
    readonly property real inset: controlBar ? controlBar.sideInset(landscape, PlayerGlobals.landscapeRight,
                                                                   ScreenMetrics.safeLeft, ScreenMetrics.safeRight) : 12
    readonly property bool bigProgress: fullscreen && enlarged
    readonly property bool bigButtons: wide && enlarged

    height: progressHeight + buttonsHeight
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        enabled: root.animated
        NumberAnimation { duration: 300; easing.type: root.shown ? Easing.OutCubic : Easing.InCubic }
    }

    Component.onCompleted: {
        controlBar = Controllers.ensure("ControlBarController", routeId)
        danmaku = Controllers.ensure("DanmakuController", routeId)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.7) }
        }
    }

    // taps between the buttons stay on the bar
    MouseArea { anchors.fill: parent }

    Row {
        id: progressRow
        objectName: "progressRow"
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: root.inset; rightMargin: root.inset }
        height: root.progressHeight
        spacing: 6

        BarButton {
            objectName: "playPauseButton"
            visible: !root.landscape
            icon: PlayerGlobals.isPlaying ? "pause" : "play"
            big: root.bigProgress
            onClicked: if (root.controller) root.controller.togglePlayPause()
        }

        Text {
            id: positionText
            objectName: "positionText"
            anchors.verticalCenter: parent.verticalCenter
            text: ScreenMetrics.formatPlayTime(PlayerGlobals.positionMs)
            color: "white"
            font.pixelSize: root.bigProgress ? 14 : 11
        }

        Slider {
            id: progressSlider
            objectName: "progressSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(40, progressRow.width - positionText.width - durationText.width - fullscreenButton.width
                            - (root.landscape ? 0 : 36 + progressRow.spacing) - 4 * progressRow.spacing)
            height: 32
            from: 0
            to: Math.max(0, PlayerGlobals.durationMs)
            live: true
            leftPadding: 6
            rightPadding: 6

            onMoved: if (root.controlBar) root.controlBar.progressChanged(value)
            onPressedChanged: if (!pressed && PlayerGlobals.progressDragging && root.controlBar) root.controlBar.progressChangeEnded()

            background: Rectangle {
                x: progressSlider.leftPadding
                y: progressSlider.topPadding + progressSlider.availableHeight / 2 - height / 2
                width: progressSlider.availableWidth
                height: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.3)
                Rectangle {
                    width: progressSlider.visualPosition * parent.width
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
                x: progressSlider.leftPadding + progressSlider.visualPosition * (progressSlider.availableWidth - width)
                y: progressSlider.topPadding + progressSlider.availableHeight / 2 - height / 2
                width: progressSlider.pressed ? 14 : 11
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
            font.pixelSize: root.bigProgress ? 14 : 11
        }

        BarButton {
            id: fullscreenButton
            objectName: "fullscreenButton"
            icon: root.fullscreen ? "exitFullscreen" : "fullscreen"
            big: root.bigProgress
            onClicked: if (root.controlBar) root.controlBar.toggleFullscreen()
        }
    }

    Item {
        id: buttonRow
        objectName: "buttonRow"
        visible: root.buttonsHeight > 0
        anchors { left: parent.left; right: parent.right; top: progressRow.bottom; leftMargin: root.inset; rightMargin: root.inset }
        height: root.buttonsHeight

        Row {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            spacing: 8
            BarButton {
                objectName: "rowPlayPauseButton"
                icon: PlayerGlobals.isPlaying ? "pause" : "play"
                big: root.bigButtons
                onClicked: if (root.controller) root.controller.togglePlayPause()
            }
            BarButton {
                objectName: "nextEpisodeButton"
                icon: "next"
                big: root.bigButtons
                onClicked: if (root.controller) root.controller.nextEpisode()
            }
            Pill {
                objectName: "sendDanmakuPill"
                label: "发弹幕"
                onClicked: if (root.danmaku) root.danmaku.openDanmakuComposer()
            }
            Pill {
                objectName: "danmakuPill"
                label: "弹幕"
                icon: root.danmaku && root.danmaku.danmakuShown ? "danmakuOn" : "danmakuOff"
                onClicked: if (root.controlBar) root.controlBar.openDanmakuSettings()
            }
        }

        Row {
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: root.bigButtons ? 18 : 12
            TextButton { objectName: "speedButton"; label: "倍速"; onClicked: if (root.controlBar) root.controlBar.openSpeedPanel() }
            TextButton { objectName: "lineButton"; label: "换源"; onClicked: if (root.controlBar) root.controlBar.openLinePanel() }
            TextButton { objectName: "episodesButton"; label: "选集"; onClicked: if (root.controlBar) root.controlBar.openEpisodePanel() }
            TextButton { objectName: "skipButton"; label: "片头尾"; onClicked: if (root.controlBar) root.controlBar.openSkipPanel() }
            TextButton { objectName: "repairButton"; label: "修复"; onClicked: if (root.controlBar) root.controlBar.repair() }
        }
    }

    // The slider shows the position clamped to its range (past the end: at
    // its end, while the text shows the true position).
    Binding {
        target: progressSlider
        property: "value"
        value: Math.max(0, Math.min(PlayerGlobals.positionMs, PlayerGlobals.durationMs))
        restoreMode: Binding.RestoreNone
    }

    component BarButton: Item {
        id: button
        property string icon
        property bool big: false
        signal clicked()
        width: big ? 44 : 36
        height: width
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        PlayerIcon {
            anchors.centerIn: parent
            name: button.icon
            size: button.big ? 28 : 22
            color: "white"
            opacity: tap.pressed ? 0.6 : 1
        }
        MouseArea {
            id: tap
            anchors.fill: parent
            enabled: root.shown
            onClicked: button.clicked()
        }
    }

    component Pill: Rectangle {
        id: pill
        property string label
        property string icon: ""
        signal clicked()
        height: root.bigButtons ? 34 : 28
        width: pillRow.implicitWidth + 20
        radius: height / 2
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        color: Qt.rgba(1, 1, 1, pillTap.pressed ? 0.25 : 0.15)
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 4
            PlayerIcon { visible: pill.icon !== ""; name: pill.icon; size: 16; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            Text { text: pill.label; color: "white"; font.pixelSize: root.bigButtons ? 14 : 12; anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea { id: pillTap; anchors.fill: parent; enabled: root.shown; onClicked: pill.clicked() }
    }

    component TextButton: Text {
        id: textButton
        property string label
        signal clicked()
        text: label
        color: "white"
        opacity: textTap.pressed ? 0.6 : 1
        font.pixelSize: root.bigButtons ? 16 : 14
        font.weight: Font.Medium
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        MouseArea { id: textTap; anchors.fill: parent; anchors.margins: -6; enabled: root.shown; onClicked: textButton.clicked() }
    }
}
