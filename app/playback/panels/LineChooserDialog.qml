import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The "选择线路" dialog of the failure view's "换源" in fullscreen: the same
// line chips as the line panel; a chip switches by its index and closes the
// dialog.
Rectangle {
    id: root
    objectName: "lineChooserDialog"

    property int routeId: 0
    property var routeArgs: ({})
    readonly property var lines: Controllers.find("LineListController")

    implicitWidth: ScreenMetrics.isWideScreen ? 300 : 250
    implicitHeight: Math.min(420, column.implicitHeight + 32)
    radius: 14
    color: "#1F1F1F"

    Column {
        id: column
        anchors { fill: parent; margins: 16 }
        spacing: 10
        Text { text: "选择线路"; color: "white"; font.pixelSize: 17; font.bold: true }
        Repeater {
            model: root.lines ? root.lines.lineChips : []
            delegate: Chip {
                required property var modelData
                required property int index
                objectName: "lineDialogChip" + index
                width: column.width
                label: modelData.label
                selected: modelData.selected
                enabledChip: modelData.playable
                onClicked: root.lines.switchLine(index)
            }
        }
    }
}
