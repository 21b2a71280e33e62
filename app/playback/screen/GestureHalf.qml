import QtQuick
import Yunjian.Playback

// One transparent half of the player's touch surface (left: brightness side,
// right: volume side). A tap flips the top and then the bottom controls, one
// after the other, and restarts the hide timer when the bar comes up.
Item {
    id: root

    property var controller: null   // PlayerController
    property string side: "left"

    function tap() {
        PlayerGlobals.topControlsVisible = !PlayerGlobals.topControlsVisible
        PlayerGlobals.bottomControlsVisible = !PlayerGlobals.bottomControlsVisible
        if (!controller)
            return
        controller.controlsOpacity = PlayerGlobals.bottomControlsVisible ? 1.0 : 0.0
        if (PlayerGlobals.bottomControlsVisible)
            controller.restartControlsHideTimer()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.tap()
    }
}
