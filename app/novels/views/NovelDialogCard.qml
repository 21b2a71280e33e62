import QtQuick
import Yunjian.Frame

// The rounded card of the novel section's dialogs: an icon in a tinted
// circle, the title, a body and a row of buttons.
Rectangle {
    id: card
    property string icon: "?"
    property color tint: Theme.accent
    property string title
    default property alias body: bodyColumn.data
    property alias buttons: buttonRow.data
    implicitWidth: Math.min(ScreenMetrics.logicalScreenWidth - 48, 380)
    implicitHeight: column.implicitHeight + 40
    width: implicitWidth
    height: implicitHeight
    radius: 20
    color: Theme.card
    border.color: Theme.cardBorder

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 14
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52; height: 52; radius: 26
            color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.14)
            Text {
                anchors.centerIn: parent
                text: card.icon
                color: card.tint
                font.pixelSize: 24
                font.bold: true
                textFormat: Text.PlainText
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.title
            color: Theme.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        Column { id: bodyColumn; width: parent.width; spacing: 8 }
        Row {
            id: buttonRow
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
        }
    }
}
