import QtQuick
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame

// The card of the account's reward dialogs: an icon and title, the body
// lines, and one action that closes the dialog.
Item {
    id: card
    property int routeId: -1
    property string icon: "🎁"
    property string title: ""
    property string action: "知道了"
    default property alias body: column.data

    implicitWidth: Math.min(ScreenMetrics.logicalScreenWidth - 48, 340)
    implicitHeight: frame.implicitHeight
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: frame
        anchors.fill: parent
        implicitHeight: content.implicitHeight + 40
        radius: 20
        color: Theme.card
        ColumnLayout {
            id: content
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 12
            RowLayout {
                visible: card.title.length > 0
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Text { text: card.icon; font.pixelSize: 24; textFormat: Text.PlainText }
                Text {
                    text: card.title
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
            }
            ColumnLayout {
                id: column
                Layout.fillWidth: true
                spacing: 8
            }
            Rectangle {
                objectName: "rewardDialogAction"
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: 44
                radius: 22
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: card.action
                    textFormat: Text.PlainText
                    color: Theme.onAccent
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                MouseArea { anchors.fill: parent; onClicked: Dialogs.answer(card.routeId, card.action) }
            }
        }
    }
}
