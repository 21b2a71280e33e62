import QtQuick
import Yunjian.Platform
import Yunjian.Playback

// What the player page places over the video: the comments of the
// controller's timeline scrolling in lanes. The seeds and the clock start
// with the overlay.
Item {
    id: danmakuLayer
    objectName: "danmakuLayerContent"

    property int routeId: 0
    // The DanmakuController; registered here when nobody did before.
    property var controller: Controllers.ensure("DanmakuController", routeId)

    DanmakuOverlay {
        id: overlay
        objectName: "danmakuOverlay"
        anchors.fill: parent
        controller: danmakuLayer.controller
    }
}
