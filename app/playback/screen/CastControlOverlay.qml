import QtQuick
import Yunjian.Platform
import Yunjian.Playback

// Covers the player while the episode plays on a television: the device's
// name, the player's status, the four cast buttons and the title of what is
// cast. Nothing (and no space) while not casting.
Rectangle {
    id: root
    objectName: "castOverlay"

    property var controller: null   // PlayerController
    property int routeId: 0         // the watch page's scope

    function cast() { return Controllers.ensure("CastController", root.routeId) }

    color: Qt.rgba(0, 0, 0, 0.87)
    visible: CastState.isCasting
    implicitWidth: 0
    implicitHeight: 0

    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 10

        PlayerIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cast"
            size: 48
            color: "white"
        }
        Text {
            objectName: "castDeviceName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: CastState.castDeviceName
            color: "white"
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "castStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "当前状态: " + (root.controller ? root.controller.statusText : "")
            color: "#FFEB3B"
            font.pixelSize: 13
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Repeater {
                model: [
                    { label: "上一集", name: "castPrevious" },
                    { label: "退出投屏", name: "castExit" },
                    { label: "切换设备", name: "castSwitch" },
                    { label: "下一集", name: "castNext" }
                ]
                delegate: Rectangle {
                    required property var modelData
                    objectName: modelData.name
                    width: label.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: Qt.rgba(1, 1, 1, 0.16)
                    border.color: Qt.rgba(1, 1, 1, 0.35)
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: parent.modelData.label
                        color: "white"
                        font.pixelSize: 13
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            const c = root.cast()
                            if (!c)
                                return
                            switch (parent.modelData.name) {
                            case "castPrevious": c.previousEpisode(); break
                            case "castExit": c.exitCasting(); break
                            case "castSwitch": c.switchDevice(); break
                            case "castNext": c.nextEpisode(); break
                            }
                        }
                    }
                }
            }
        }
        Text {
            objectName: "castTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: PlayerGlobals.videoName + " " + PlayerGlobals.episodeName
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
