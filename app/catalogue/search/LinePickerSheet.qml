import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Catalogue

// The sources that offer one title; a tap opens "/kan" with that line.
// Recomputed whenever the result list changes, also while open. The lines
// are there for the whole time the sheet shows, its entrance and exit
// included (`opened` holds only between the two).
Popup {
    id: sheet
    objectName: "linePickerSheet"
    property var host
    property var controller: null
    property string title: ""
    property string cover: ""
    readonly property var lines: controller && visible ? (SearchState.resultCount, controller.linesFor(title)) : []

    parent: Overlay.overlay
    modal: true
    dim: true
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    height: parent ? parent.height * 0.75 : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 } }
    exit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 150 } }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: sheet.host.dark ? "#16171E" : "#F7F8FB"
        }
        // square lower corners
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 20
            color: sheet.host.dark ? "#16171E" : "#F7F8FB"
        }
    }

    contentItem: Item {
        Rectangle {
            objectName: "dragHandle"
            width: 40; height: 5; radius: 2.5
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 8 }
            color: sheet.host.softInk
            opacity: 0.5
        }

        Column {
            anchors { fill: parent; topMargin: 24; leftMargin: 16; rightMargin: 16 }
            spacing: 16

            Rectangle {
                width: parent.width
                height: 74
                radius: 14
                color: sheet.host.card
                NetworkPoster {
                    id: headerPoster
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 70
                    height: 50
                    url: sheet.cover
                }
                Column {
                    anchors { left: headerPoster.right; leftMargin: 12; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    Text {
                        width: parent.width
                        text: sheet.title
                        textFormat: Text.PlainText
                        color: sheet.host.ink
                        font.pixelSize: 16
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "lineCountText"
                        text: "共 " + sheet.lines.length + " 个线路"
                        textFormat: Text.PlainText
                        color: sheet.host.softInk
                        font.pixelSize: 13
                    }
                }
            }

            Text {
                text: "选择线路"
                textFormat: Text.PlainText
                color: sheet.host.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }

            Text {
                objectName: "noLinesText"
                visible: sheet.lines.length === 0
                text: "暂无线路"
                textFormat: Text.PlainText
                color: sheet.host.softInk
                font.pixelSize: 14
            }

            GridView {
                id: grid
                objectName: "lineGrid"
                width: parent.width
                height: sheet.height - 24 - 74 - 16 - 20 - 16 - 16
                clip: true
                cellWidth: width / 2
                cellHeight: cellWidth / 3.5
                model: sheet.lines
                delegate: Item {
                    required property var modelData
                    width: grid.cellWidth
                    height: grid.cellHeight
                    Rectangle {
                        objectName: "lineCell"
                        anchors { fill: parent; margins: 5 }
                        radius: 10
                        color: sheet.host.card
                        border.width: 1
                        border.color: sheet.host.dark ? "#2A2C38" : "#E3E7F0"
                        Text {
                            anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: modelData.label
                            textFormat: Text.PlainText
                            color: sheet.host.ink
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        MouseArea {
                            anchors.fill: parent
                            // Once hidden the model empties and this delegate
                            // goes: everything the call needs is read first.
                            onClicked: {
                                const controller = sheet.controller
                                const title = sheet.title, cover = sheet.cover, index = modelData.index
                                sheet.close()
                                controller.openLine(title, cover, index)
                            }
                        }
                    }
                }
            }
        }
    }
}
