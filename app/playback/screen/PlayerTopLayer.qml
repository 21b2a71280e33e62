import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The top layer of the player: a tap toggles the controls; it shows the top
// bar while the top controls are on and the screen is not locked, fading in
// 300 ms.
Item {
    id: root
    objectName: "topLayer"

    property var controller: null   // PlayerController
    property bool animated: true

    readonly property bool shown: PlayerGlobals.topControlsVisible && !PlayerGlobals.screenLocked

    height: bar.height
    opacity: shown && controller ? controller.controlsOpacity : 0
    Behavior on opacity { enabled: root.animated; NumberAnimation { duration: 300 } }

    MouseArea {
        objectName: "topLayerTapArea"
        anchors.fill: parent
        onClicked: if (root.controller) root.controller.toggleControls()
    }

    PlayerTopBar {
        id: bar
        width: parent.width
        controller: root.controller
        // invisible controls only toggle, they never close the page
        interactive: root.opacity > 0.5
    }
}
