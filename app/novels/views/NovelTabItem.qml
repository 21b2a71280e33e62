import QtQuick
import Yunjian.Frame
import Yunjian.Novels

// One tab entry of the novel section: stacked (portrait bar) or side by side
// (landscape rail). The whole entry reacts to a tap.
Item {
    id: entry
    property string icon: "shelf"
    property string label: ""
    property bool selected: false
    property bool sideBySide: false
    signal tapped()
    readonly property color tint: selected ? Theme.accent : Theme.faintInk

    Accessible.role: Accessible.PageTab
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        anchors.margins: entry.sideBySide ? 4 : 5
        radius: 12
        color: Theme.accentSoft
        opacity: entry.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: entry.sideBySide ? 250 : 300 } }
    }

    // Stacked: icon above label.
    Column {
        visible: !entry.sideBySide
        anchors.centerIn: parent
        spacing: 2
        NovelIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            kind: entry.icon
            color: entry.tint
            width: entry.selected ? 22 : 20; height: width
            Behavior on width { NumberAnimation { duration: 300 } }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: entry.label
            textFormat: Text.PlainText
            color: entry.tint
            font.pointSize: (entry.selected ? 11 : 10.5) * 0.75 // px at 96 dpi
            font.weight: entry.selected ? Font.DemiBold : Font.Normal
            Behavior on font.pointSize { NumberAnimation { duration: 250 } }
        }
    }

    // Side by side: icon, label and the selection bar at the end.
    Row {
        visible: entry.sideBySide
        anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
        spacing: 12
        NovelIcon { kind: entry.icon; color: entry.tint; width: 24; height: 24; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label
            textFormat: Text.PlainText
            color: entry.tint
            font.pixelSize: 15
            font.weight: entry.selected ? Font.DemiBold : Font.Normal
        }
    }
    Rectangle {
        visible: entry.sideBySide
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: 18
        height: entry.selected ? 4 : 0
        radius: 2
        color: Theme.accent
        Behavior on height { NumberAnimation { duration: 250 } }
    }

    MouseArea { anchors.fill: parent; onClicked: entry.tapped() }
}
