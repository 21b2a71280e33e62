import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Playback

// "弹幕设置": danmaku on or off, and the share of the player's height they
// take ("1/" + N).
SidePanelFrame {
    id: root
    objectName: "danmakuSettingsPanel"
    title: "弹幕设置"

    readonly property var bar: Controllers.find("ControlBarController")
    readonly property var danmaku: Controllers.find("DanmakuController")
    readonly property var player: Controllers.find("PlayerController")

    Column {
        anchors { fill: parent; margins: 16 }
        spacing: 18

        Item {
            width: parent.width
            height: 36
            Text { anchors.verticalCenter: parent.verticalCenter; text: "显示弹幕"; color: "white"; font.pixelSize: 14 }
            Switch {
                objectName: "danmakuSwitch"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                checked: root.danmaku ? root.danmaku.danmakuShown : true
                onToggled: if (root.bar) root.bar.setDanmakuShown(checked)
            }
        }

        Column {
            width: parent.width
            spacing: 6
            Item {
                width: parent.width
                height: 20
                Text { text: "弹幕区域"; color: "white"; font.pixelSize: 14 }
                Text {
                    objectName: "danmakuAreaLabel"
                    anchors.right: parent.right
                    text: "1/" + (root.player ? root.player.danmakuAreaDivisor : 2)
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 13
                }
            }
            Slider {
                objectName: "danmakuAreaSlider"
                width: parent.width
                from: 1
                to: 4
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: root.player ? root.player.danmakuAreaDivisor : 2
                onMoved: if (root.bar) root.bar.danmakuAreaChanged(value)
            }
        }
    }
}
