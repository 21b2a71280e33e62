import QtQuick
import Yunjian.Playback

// Near-black cover over the player while every line has failed; holds the
// failure view with its two buttons.
Rectangle {
    id: root
    objectName: "failureOverlay"

    property int routeId: 0

    color: Qt.rgba(0, 0, 0, 0.87)
    visible: PlayerGlobals.allLinesFailed

    // Swallows taps so that nothing under the overlay reacts to them.
    MouseArea { anchors.fill: parent }

    Loader {
        anchors.fill: parent
        active: root.visible
        sourceComponent: PlayFailureView { routeId: root.routeId }
    }
}
