import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// One watch record as a card that can be swiped away (right to left only);
// the controller asks first and answers with deleteDecided; a confirmed row
// leaves the list before the controller deletes its records.
SwipeDismissDelegate {
    id: row
    required property int index
    required property var modelData
    property var controller: null
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property string name: modelData.name !== undefined && modelData.name !== null && String(modelData.name).length > 0 ? String(modelData.name) : "未知"
    // The record's name as stored, the key of its deletion.
    readonly property string recordName: String(modelData.name)

    width: ListView.view ? ListView.view.width : 360
    height: (wide ? 100 : 90) + 24 + 12
    padding: 0
    // 12 between the cards, as under the red background of the swipe
    bottomPadding: 12
    onSwipedAway: if (row.controller) row.controller.requestDelete(row.recordName)
    onDismissed: if (row.controller) row.controller.finishDelete(row.recordName)

    Connections {
        target: row.controller
        function onDeleteDecided(name, removed) {
            if (name === row.recordName)
                row.answerDelete(removed)
        }
    }

    contentItem: Rectangle {
        objectName: "recordCard"
        radius: 16
        color: Theme.card
        border.color: Theme.cardBorder
        implicitHeight: (row.wide ? 100 : 90) + 24
        Rectangle {
            id: cover
            x: 12; anchors.verticalCenter: parent.verticalCenter
            width: row.wide ? 130 : 120; height: row.wide ? 100 : 90
            radius: 10
            color: Theme.chip
            clip: true
            NetworkPoster { anchors.fill: parent; url: row.modelData.imgurl ? String(row.modelData.imgurl) : "" }
        }
        Column {
            anchors { left: cover.right; leftMargin: 12; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 6
            Text {
                width: parent.width
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                text: row.name
                textFormat: Text.PlainText
                color: Theme.ink
                font.pixelSize: row.wide ? 17 : 15
                font.weight: Font.Bold
            }
            Rectangle {
                width: sourceLabel.implicitWidth + 16; height: 22; radius: 11
                color: Theme.accentSoft
                Text {
                    id: sourceLabel
                    anchors.centerIn: parent
                    text: row.modelData.laiyuan ? String(row.modelData.laiyuan) : "未知线路"
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: 11
                }
            }
            Text {
                text: "看到第" + (Number(row.modelData.jishu || 0) + 1) + "集"
                textFormat: Text.PlainText
                color: Theme.softInk
                font.pixelSize: 12
            }
            Text {
                text: "观看到：" + ScreenMetrics.formatPlayTime(Number(row.modelData.time || 0))
                textFormat: Text.PlainText
                color: Theme.faintInk
                font.pixelSize: 12
            }
        }
    }
    onClicked: Router.push("/kan", row.controller.kanArgs(row.index))
}
