import QtQuick
import Yunjian.Playback

// A 40 × 40 round button on 50 % black with a white glyph (the lock and the
// rotate / play-pause buttons at the sides of the fullscreen player).
Rectangle {
    id: root

    property string icon: "lock"
    signal clicked()

    width: 40
    height: 40
    radius: 20
    color: Qt.rgba(0, 0, 0, 0.5)

    PlayerIcon {
        anchors.centerIn: parent
        name: root.icon
        size: 20
        color: "white"
        opacity: mouse.pressed ? 0.6 : 1
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
