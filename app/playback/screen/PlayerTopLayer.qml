import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The top layer of the player: a tap toggles the controls; it shows the top
// bar (back button and title) while the top controls are on and the screen
// is not locked, fading in 300 ms. In fullscreen the bar sits on a shade.
Item {
    id: root
    objectName: "topLayer"

    property var controller: null   // PlayerController
    property bool animated: true

    readonly property bool shown: PlayerGlobals.topControlsVisible && !PlayerGlobals.screenLocked
    readonly property bool fullscreen: PlayerGlobals.isFullscreen

    height: fullscreen && ScreenMetrics.isWideScreen ? 56 : 48
    opacity: shown && controller ? controller.controlsOpacity : 0
    Behavior on opacity { enabled: root.animated; NumberAnimation { duration: 300 } }

    Rectangle {
        anchors.fill: parent
        visible: root.fullscreen
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.6) }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }

    MouseArea {
        objectName: "topLayerTapArea"
        anchors.fill: parent
        onClicked: if (root.controller) root.controller.toggleControls()
    }

    Row {
        anchors { fill: parent; leftMargin: root.fullscreen ? 16 : 12; rightMargin: root.fullscreen ? 16 : 12 }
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
                // invisible controls only toggle, they never close the page
                enabled: root.opacity > 0.5
                onClicked: Router.pop()
            }
        }

        Text {
            objectName: "playerTitle"
            width: parent.width - 32 - 40 - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: PlayerGlobals.videoName + " " + PlayerGlobals.episodeName
            color: "white"
            font.pixelSize: root.fullscreen ? 14 : 15
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }

        Item { width: 40; height: 1 }
    }
}
