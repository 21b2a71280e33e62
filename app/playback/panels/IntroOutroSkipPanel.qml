import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Playback

// "片头片尾": the intro and outro points of this video (copied from the
// player at each opening); "保存" puts them in force for every episode of the
// video's name; closing otherwise discards the sliders.
SidePanelFrame {
    id: root
    objectName: "skipPanel"
    title: "片头片尾"

    IntroOutroSkipState { id: panelState }

    Column {
        anchors { fill: parent; margins: 16 }
        spacing: 14

        Repeater {
            model: [
                { key: "intro", name: "片头" },
                { key: "outro", name: "片尾" }
            ]
            delegate: Column {
                required property var modelData
                width: parent.width
                spacing: 4
                Item {
                    width: parent.width
                    height: 20
                    Text { text: modelData.name; color: "white"; font.pixelSize: 14 }
                    Text {
                        objectName: modelData.key + "Label"
                        anchors.right: parent.right
                        text: modelData.key === "intro" ? panelState.introLabel : panelState.outroLabel
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 13
                    }
                }
                Slider {
                    objectName: modelData.key + "Slider"
                    width: parent.width
                    from: 0
                    to: panelState.maximum
                    value: Math.max(0, Math.min(panelState[modelData.key], panelState.maximum))
                    onMoved: panelState[modelData.key] = value
                }
            }
        }

        Rectangle {
            objectName: "skipSaveButton"
            width: parent.width
            height: 40
            radius: 10
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#3D8BFF" }
                GradientStop { position: 1.0; color: "#6DB9FF" }
            }
            Text { anchors.centerIn: parent; text: "保存"; color: "white"; font.pixelSize: 15; font.weight: Font.DemiBold }
            MouseArea { anchors.fill: parent; onClicked: panelState.save() }
        }
    }
}
