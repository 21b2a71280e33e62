import QtQuick
import Yunjian.Platform
import Yunjian.Playback

// "切换线路": the line chips in a scrolling column; a tap switches to that
// line (by its index) and closes the panel.
SidePanelFrame {
    id: root
    objectName: "lineSwitchPanel"
    title: "切换线路"

    readonly property var lines: Controllers.find("LineListController")

    ListView {
        anchors { fill: parent; margins: 16 }
        spacing: 10
        clip: true
        model: root.lines ? root.lines.lineChips : []
        delegate: Chip {
            required property var modelData
            required property int index
            objectName: "lineSwitchChip" + index
            width: ListView.view.width
            label: modelData.label
            selected: modelData.selected
            enabledChip: modelData.playable
            onClicked: root.lines.switchLine(index)
        }
    }
}
