import QtQuick
import Yunjian.Frame
import Yunjian.Novels

// A row of the book detail: icon, "label: value" on one line, an optional
// action chip at the end.
Item {
    id: row
    property string icon: "user"
    property string label: ""
    property string value: ""
    property color valueColor: Theme.ink
    property string action: ""
    property string actionName: ""
    signal actionTapped()
    width: parent ? parent.width : 0
    height: 40

    NovelIcon { id: glyph; kind: row.icon; color: Theme.faintInk; width: 16; height: 16; anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter } }
    Text {
        objectName: "detailRowValue"
        anchors { left: glyph.right; leftMargin: 8; right: chip.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        text: row.label + ": " + row.value
        textFormat: Text.PlainText
        color: row.valueColor
        font.pixelSize: 14
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Rectangle {
        id: chip
        objectName: row.actionName
        visible: row.action.length > 0
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: visible ? chipText.implicitWidth + 18 : 0; height: 26; radius: 13
        color: Theme.accentSoft
        Text { id: chipText; anchors.centerIn: parent; text: row.action; textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 12; font.weight: Font.Medium }
        MouseArea { anchors.fill: parent; onClicked: row.actionTapped() }
    }
}
