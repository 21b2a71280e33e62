import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The box at the top-left of the player that holds the danmaku. It spans the
// logical screen width; its height is a share (1 / danmakuAreaDivisor) of the
// player height, or of the logical screen height in fullscreen and while the
// player is enlarged. The danmaku show only while the video plays and the
// user has them on.
Item {
    id: root
    objectName: "danmakuHost"

    property int routeId: 0
    property real playerHeight: 0
    property var controller: null   // PlayerController

    readonly property int divisor: controller && controller.danmakuAreaDivisor > 0 ? controller.danmakuAreaDivisor : 2
    readonly property bool fullHeight: PlayerGlobals.isFullscreen || (controller !== null && controller.enlarged)
    readonly property var danmaku: PlayerGlobals.playbackStarted ? Controllers.ensure("DanmakuController", routeId) : null
    readonly property bool showing: PlayerGlobals.playbackStarted && danmaku !== null && danmaku.danmakuShown

    x: 0
    y: 0
    width: ScreenMetrics.logicalScreenWidth
    height: (fullHeight ? ScreenMetrics.logicalScreenHeight : playerHeight) / divisor
    clip: true

    // The danmaku layer exists only while shown: a new one over the same
    // timeline each time it comes back.
    Loader {
        objectName: "danmakuLayer"
        anchors.fill: parent
        visible: root.showing
        active: root.showing
        sourceComponent: DanmakuLayer {
            routeId: root.routeId
            controller: root.danmaku
        }
    }
}
