import QtQuick
import Yunjian.Platform
import Yunjian.Playback

// "倍速": the five speed chips; the chip of the speed in force is marked; a
// tap sets the player's speed and closes the panel.
SidePanelFrame {
    id: root
    objectName: "speedPanel"
    title: "倍速"

    readonly property var bar: Controllers.find("ControlBarController")

    Flow {
        anchors { fill: parent; margins: 16 }
        spacing: 10
        Repeater {
            model: root.bar ? root.bar.speedChips : []
            delegate: Chip {
                required property var modelData
                required property int index
                objectName: "speedChip" + index
                label: modelData.label
                selected: modelData.selected
                onClicked: root.bar.chooseSpeed(modelData.value)
            }
        }
    }
}
