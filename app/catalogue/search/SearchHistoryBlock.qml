import QtQuick
import Yunjian.Platform

// The keywords searched before, newest first, as chips.
Item {
    id: block
    objectName: "searchHistoryBlock"
    property var host
    property var historyController: null
    signal chipTapped(string keyword)

    Component.onCompleted: {
        // registered once per visit; found again after the clear icon
        historyController = Controllers.ensure("SearchHistoryController", block.host.routeId)
        block.host.historyController = historyController
    }

    Rectangle {
        x: 14; y: 14
        width: parent.width - 28
        height: content.implicitHeight + 32
        radius: 16
        color: block.host.card

        Column {
            id: content
            x: 16; y: 16
            width: parent.width - 32
            spacing: 14

            Item {
                width: parent.width
                height: 24
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "搜索历史"
                    textFormat: Text.PlainText
                    color: block.host.ink
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "clearHistoryButton"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    text: "清除历史"
                    textFormat: Text.PlainText
                    color: block.host.softInk
                    font.pixelSize: 13
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: if (block.historyController) block.historyController.clearHistory()
                    }
                }
            }

            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    model: block.historyController ? block.historyController.chips : []
                    delegate: Rectangle {
                        objectName: "historyChip"
                        required property string modelData
                        width: Math.min(chipText.implicitWidth + 28, content.width)
                        height: 32
                        radius: 16
                        color: block.host.field
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, content.width - 28)
                            text: modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1 // a pasted keyword keeps to its chip
                            color: block.host.ink
                            font.pixelSize: 13
                        }
                        MouseArea { anchors.fill: parent; onClicked: block.chipTapped(modelData) }
                    }
                }
            }
        }
    }
}
