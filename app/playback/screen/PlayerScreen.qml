import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The video area at the top of the player page: the status-bar strip, then
// the player area with its layers, bottom to top:
//   1 video, 2 danmaku, 3 loading, 4–5 gesture halves, 6 failure overlay,
//   7 cast overlay, 8 volume, 9 brightness, 10 speed, 11 seek preview,
//   12 bottom bar, 13 top layer, 14 lock button, 15 rotate / play-pause.
//
// Width w is what the page gives it. Portrait: w × 9/16. Landscape: the
// logical screen height / 2.5 on a wide screen, else the height available.
// Enlarged: the whole logical screen height. Every layout (start, rotation,
// window size) tells PlayerController, which sets the fullscreen flag and
// hides the controls.
Item {
    id: root
    objectName: "playerScreen"

    property int routeId: 0
    // the height the page has for the player (landscape on a phone takes it all)
    property real availableHeight: 0
    // the system's safe-area insets (none on the desktop)
    readonly property real topInset: ScreenMetrics.safeTop
    readonly property real leftInset: ScreenMetrics.safeLeft
    readonly property real rightInset: ScreenMetrics.safeRight

    property var controller: null   // PlayerController
    // the first layout has been applied: from now on the controls fade
    property bool settled: false

    readonly property bool landscape: ScreenMetrics.isLandscape
    readonly property bool wideLandscape: ScreenMetrics.isWideScreen && ScreenMetrics.isLandscape
    readonly property bool enlarged: controller !== null && controller.enlarged
    readonly property real layoutHeight: !landscape ? width * 9 / 16
                                         : wideLandscape ? ScreenMetrics.logicalScreenHeight / 2.5
                                         : availableHeight
    readonly property real playerHeight: enlarged ? ScreenMetrics.logicalScreenHeight : layoutHeight

    height: statusStrip.height + playerArea.height

    // Every layout: fullscreen follows landscape, the controls hide, and the
    // back of a phone in landscape goes through the controller.
    function relayout() {
        if (!controller)
            return
        controller.layoutChanged(landscape, wideLandscape)
        controller.updateBackInterception(routeId, landscape, ScreenMetrics.isWideScreen)
    }

    Component.onCompleted: {
        controller = Controllers.ensure("PlayerController", routeId)
        relayout()
        Qt.callLater(() => { root.settled = true })
    }

    Connections {
        target: ScreenMetrics
        function onMetricsChanged() { root.relayout() }
    }

    // black strip behind the status bar; gone in fullscreen and while enlarged
    Rectangle {
        id: statusStrip
        objectName: "statusStrip"
        width: parent.width
        height: root.enlarged || PlayerGlobals.isFullscreen ? 0 : root.topInset
        visible: height > 0
        color: "black"
    }

    Item {
        id: playerArea
        objectName: "playerArea"
        anchors.top: statusStrip.bottom
        width: parent.width
        height: root.playerHeight
        clip: true

        // 1
        VideoLayer {
            anchors.fill: parent
            controller: root.controller
            hintTop: topLayer.opacity > 0 ? topLayer.y + topLayer.height : 0
        }

        // 2
        DanmakuHost {
            routeId: root.routeId
            controller: root.controller
            playerHeight: root.playerHeight
        }

        // 3
        LoadingLayer {
            anchors.fill: parent
            visible: !PlayerGlobals.playbackStarted
            text: root.controller ? root.controller.statusText : ""
        }

        // 4, 5
        PlayerGestureLayer {
            objectName: "gestureLeft"
            side: "left"
            controller: root.controller
            playerHeight: root.layoutHeight
            anchors { left: parent.left; top: parent.top }
        }
        PlayerGestureLayer {
            objectName: "gestureRight"
            side: "right"
            controller: root.controller
            playerHeight: root.layoutHeight
            anchors { right: parent.right; top: parent.top }
        }

        // 6
        FailureOverlay {
            anchors.fill: parent
            routeId: root.routeId
        }

        // 7
        CastControlOverlay {
            anchors.fill: parent
            controller: root.controller
            routeId: root.routeId
        }

        // 8
        IndicatorPill {
            objectName: "volumeIndicator"
            visible: root.controller !== null && !root.controller.volumeIndicatorHidden
            icon: "volume"
            text: "音量: " + Math.round(PlayerGlobals.systemVolume * 100)
            y: root.topInset + (PlayerGlobals.isFullscreen ? 30 : 20)
            x: parent.width * 0.3
            width: parent.width * 0.4
        }

        // 9
        IndicatorPill {
            objectName: "brightnessIndicator"
            visible: root.controller !== null && !root.controller.brightnessIndicatorHidden
            icon: "brightness"
            text: "亮度: " + Math.round(PlayerGlobals.screenBrightness * 100)
            y: root.topInset + (PlayerGlobals.isFullscreen ? 30 : 20)
            x: parent.width * 0.3
            width: parent.width * 0.4
        }

        // 10
        IndicatorPill {
            objectName: "speedBadge"
            visible: root.controller !== null && !root.controller.speedBadgeHidden
            icon: "speed"
            text: "2倍加速中..."
            y: root.topInset + 30
            x: parent.width * 0.35
            width: parent.width * 0.3
        }

        // 11
        IndicatorPill {
            objectName: "positionPreview"
            visible: root.controller !== null && !root.controller.followPosition
            text: ScreenMetrics.formatPlayTime(PlayerGlobals.positionMs) + " / "
                  + ScreenMetrics.formatPlayTime(PlayerGlobals.durationMs)
            y: root.topInset + 30
            x: parent.width * 0.25
            width: parent.width * 0.5
        }

        // 12
        PlayerControlBar {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            routeId: root.routeId
            controller: root.controller
            animated: root.settled
        }

        // 13
        PlayerTopLayer {
            id: topLayer
            anchors { left: parent.left; right: parent.right; top: parent.top }
            controller: root.controller
            animated: root.settled
        }

        // 14, 15: beside the fullscreen player, on the notch side's inset
        readonly property real sideInset: 12 + (PlayerGlobals.landscapeRight ? root.rightInset : root.leftInset)
        readonly property real sideBottom: Math.min(ScreenMetrics.logicalScreenHeight, height) / 2
        readonly property bool sideShown: PlayerGlobals.isFullscreen && PlayerGlobals.topControlsVisible
        readonly property real sideOpacity: root.controller ? root.controller.controlsOpacity : 0

        SideButton {
            objectName: "lockButton"
            icon: PlayerGlobals.screenLocked ? "lock" : "unlock"
            x: playerArea.sideInset
            y: playerArea.sideBottom - height
            visible: playerArea.sideShown
            opacity: playerArea.sideOpacity
            Behavior on opacity { enabled: root.settled; NumberAnimation { duration: 300 } }
            onClicked: if (root.controller) root.controller.toggleScreenLock()
        }

        SideButton {
            objectName: "sideActionButton"
            icon: PlayerGlobals.screenLocked ? (PlayerGlobals.isPlaying ? "pause" : "play") : "rotate"
            x: parent.width - width - playerArea.sideInset
            y: playerArea.sideBottom - height
            visible: playerArea.sideShown
            opacity: playerArea.sideOpacity
            Behavior on opacity { enabled: root.settled; NumberAnimation { duration: 300 } }
            onClicked: if (root.controller) root.controller.sideButtonAction()
        }
    }
}
