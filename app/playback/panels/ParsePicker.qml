import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The parse interfaces of the current line (150 high): a header with the
// line's code + " 解析接口" and a close button (hides the picker), then one
// row per interface: its number, "code" as the title and the masked address
// as the subtitle; the interface in use is marked. A row replays the current
// episode through that interface from the position of this moment.
Rectangle {
    id: root
    objectName: "parsePicker"

    property int routeId: 0
    property var parse: null   // ParseController

    height: 150
    radius: 12
    color: Theme.card
    border.color: Theme.cardBorder
    clip: true

    Component.onCompleted: parse = Controllers.ensure("ParseController", routeId)

    Connections {
        target: root.parse
        function onParseListScrollRequested(index, animationMs) {
            // Where the view would put the entry, reached over the given time.
            listScroll.stop()
            const from = list.contentY
            list.positionViewAtIndex(index, ListView.Contain)
            const to = list.contentY
            if (to === from)
                return
            list.contentY = from
            listScroll.from = from
            listScroll.to = to
            listScroll.duration = animationMs
            listScroll.start()
        }
    }
    NumberAnimation {
        id: listScroll
        objectName: "parsePickerScroll"
        target: list
        property: "contentY"
        easing.type: Easing.InOutQuad
    }

    Item {
        id: headerBar
        width: parent.width
        height: 44
        Rectangle { x: 12; width: 4; height: 16; radius: 2; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "parsePickerTitle"
            anchors { left: parent.left; leftMargin: 24; right: close.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: (root.parse ? root.parse.lineCode : "") + " 解析接口"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.ink
            font.pixelSize: 15
            font.bold: true
        }
        Rectangle {
            id: close
            objectName: "parsePickerClose"
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            width: 26
            height: 26
            radius: 13
            color: Theme.chip
            PlayerIcon { anchors.centerIn: parent; name: "close"; size: 14; color: Theme.softInk }
            MouseArea { anchors.fill: parent; onClicked: if (root.parse) root.parse.closeParsePicker() }
        }
    }

    ListView {
        id: list
        objectName: "parsePickerList"
        anchors { left: parent.left; right: parent.right; top: headerBar.bottom; bottom: parent.bottom; margins: 6 }
        clip: true
        spacing: 4
        model: root.parse ? root.parse.pickerRows : []
        delegate: Rectangle {
            required property var modelData
            required property int index
            readonly property bool selected: modelData.selected
            objectName: "parseRow" + index
            width: ListView.view.width
            height: Math.max(40, texts.implicitHeight + 12)
            radius: 8
            color: selected ? Theme.accent : "transparent"
            Rectangle {
                id: badge
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: selected ? Qt.rgba(1, 1, 1, 0.25) : Theme.accentSoft
                Text { anchors.centerIn: parent; text: modelData.badge; color: selected ? "white" : Theme.accent; font.pixelSize: 11 }
            }
            Column {
                id: texts
                anchors { left: badge.right; leftMargin: 8; right: check.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
                Text {
                    width: parent.width
                    text: modelData.title
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    wrapMode: Text.WrapAnywhere
                    elide: Text.ElideRight
                    color: selected ? "white" : Theme.ink
                    font.pixelSize: 13
                }
                Text {
                    width: parent.width
                    visible: modelData.subtitle !== ""
                    text: modelData.subtitle
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    wrapMode: Text.WrapAnywhere
                    elide: Text.ElideRight
                    color: selected ? Qt.rgba(1, 1, 1, 0.85) : Theme.softInk
                    font.pixelSize: 11
                }
            }
            PlayerIcon {
                id: check
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                visible: selected
                name: "check"
                size: 16
                color: "white"
            }
            MouseArea { anchors.fill: parent; onClicked: root.parse.pickParseInterface(index) }
        }
    }
}
