import QtQuick
import Yunjian.Platform
import Yunjian.Frame

// One hot list: a header ("查看更多" opens a discover page of its own) and
// a grid of posters, or six placeholders while the list is empty.
Column {
    id: hotSection
    property string title: ""
    property var items: []
    property int columns: 3
    property real screenWidth: 390
    readonly property real cellWidth: (screenWidth - 24 - 8 * (columns - 1)) / columns

    width: parent ? parent.width : screenWidth
    spacing: 10

    Item {
        objectName: "hotHeader_" + hotSection.title
        x: 12; width: parent.width - 24; height: 28
        Rectangle { width: 4; height: 18; radius: 2; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        Text {
            x: 12; anchors.verticalCenter: parent.verticalCenter
            text: hotSection.title
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Text {
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            text: "查看更多 ›"
            textFormat: Text.PlainText
            color: Theme.softInk
            font.pixelSize: 13
        }
        MouseArea {
            anchors.fill: parent
            onClicked: Router.pushPage("qrc:/Yunjian/Catalogue/DiscoverPage.qml", { standalone: true })
        }
    }

    // 8 between cells; 10 between rows of posters, 8 between placeholder rows.
    Grid {
        x: 12; width: parent.width - 24
        columns: hotSection.columns
        columnSpacing: 8
        rowSpacing: hotSection.items.length > 0 ? 10 : 8
        Repeater {
            model: hotSection.items.length > 0 ? hotSection.items : 6
            Item {
                objectName: "hotCard"
                required property var modelData
                readonly property bool placeholder: hotSection.items.length === 0
                width: hotSection.cellWidth
                height: hotSection.cellWidth * 1.5 + 30
                Rectangle {
                    visible: placeholder
                    width: parent.width; height: hotSection.cellWidth * 1.5
                    radius: 10
                    color: Theme.chip
                }
                Rectangle {
                    visible: placeholder
                    y: hotSection.cellWidth * 1.5 + 10
                    width: parent.width - 10; height: 10; radius: 5
                    color: Theme.chip
                }
                Rectangle {
                    visible: !placeholder
                    width: parent.width; height: hotSection.cellWidth * 1.5
                    radius: 10
                    color: Theme.card
                    clip: true
                    NetworkPoster {
                        anchors.fill: parent
                        url: !placeholder && modelData.image ? String(modelData.image) : ""
                    }
                }
                Text {
                    visible: !placeholder
                    y: hotSection.cellWidth * 1.5 + 6
                    width: parent.width
                    elide: Text.ElideRight
                    text: !placeholder && modelData.name !== null && modelData.name !== undefined ? String(modelData.name) : "加载中..."
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 13
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !placeholder
                    onClicked: Router.push("/sousuo", { name: modelData.name !== null ? String(modelData.name) : "" })
                }
            }
        }
    }
}
