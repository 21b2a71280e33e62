import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The hits grouped by title, one card per title.
Item {
    id: view
    objectName: "searchResultsView"
    property var host
    property var controller: null
    signal groupTapped(string title, string cover)

    Column {
        objectName: "searchEmptyState"
        anchors.centerIn: parent
        spacing: 8
        visible: list.count === 0
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "暂无搜索结果"
            textFormat: Text.PlainText
            color: view.host.ink
            font.pixelSize: 16
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "尝试换个关键词试试"
            textFormat: Text.PlainText
            color: view.host.softInk
            font.pixelSize: 13
        }
    }

    ListView {
        id: list
        objectName: "searchResultsList"
        anchors.fill: parent
        anchors.topMargin: 10
        clip: true
        spacing: 10
        model: view.controller ? view.controller.groupModel : null
        ScrollIndicator.vertical: ScrollIndicator {}
        footer: Item { height: 16 }

        delegate: Rectangle {
            id: cardItem
            objectName: "searchResultCard"
            required property string name
            required property string imgurl
            required property string wanjie
            required property int lineCount
            x: 12
            width: list.width - 24
            height: Math.max(96, info.implicitHeight + 26)
            radius: 14
            color: view.host.card

            NetworkPoster {
                id: poster
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 95
                height: 70
                url: cardItem.imgurl
                layer.enabled: true
            }

            Column {
                id: info
                anchors { left: poster.right; leftMargin: 12; right: arrowText.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 5
                Text {
                    width: parent.width
                    text: cardItem.name
                    textFormat: Text.PlainText
                    color: view.host.ink
                    font.pixelSize: 15
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: cardItem.wanjie
                    textFormat: Text.PlainText
                    color: view.host.softInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "lineCountPill"
                    width: pillText.implicitWidth + 16
                    height: 20
                    radius: 10
                    color: view.host.dark ? Qt.rgba(0.43, 0.66, 1, 0.16) : Qt.rgba(0.24, 0.55, 1, 0.10)
                    Text {
                        id: pillText
                        anchors.centerIn: parent
                        text: cardItem.lineCount + " 个线路"
                        textFormat: Text.PlainText
                        color: view.host.accent
                        font.pixelSize: 11
                    }
                }
            }
            Text {
                id: arrowText
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                text: "›"
                color: view.host.softInk
                font.pixelSize: 24
            }
            MouseArea {
                anchors.fill: parent
                onClicked: view.groupTapped(cardItem.name, cardItem.imgurl)
            }
        }
    }
}
