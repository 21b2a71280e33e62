import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// A step of the empty shelf: its number, title, text and buttons.
Rectangle {
    id: card
    property string step: "1"
    property string title: ""
    property string body: ""
    property string primaryText: ""
    property string primaryName: ""
    property bool primaryEnabled: true
    property string secondaryText: ""
    signal primary()
    signal secondary()
    height: content.height + 32
    radius: 16
    color: Theme.card
    border.color: Theme.cardBorder

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 10
        Row {
            spacing: 10
            Rectangle {
                width: 26; height: 26; radius: 13
                color: Theme.accent
                Text { anchors.centerIn: parent; text: card.step; textFormat: Text.PlainText; color: Theme.onFill(parent.color); font.weight: Font.Bold }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                textFormat: Text.PlainText
                color: Theme.ink
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
        Text {
            width: parent.width
            text: card.body
            textFormat: Text.PlainText
            color: Theme.softInk
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 10
            Rectangle {
                objectName: card.primaryName
                readonly property bool enabledButton: card.primaryEnabled
                width: primaryLabel.implicitWidth + 32; height: 38; radius: 19
                color: Theme.accent
                opacity: card.primaryEnabled ? (primaryArea.pressed ? 0.85 : 1) : 0.5
                scale: primaryArea.pressed ? 0.96 : 1
                Behavior on scale { NumberAnimation { duration: 200 } }
                Text {
                    id: primaryLabel
                    anchors.centerIn: parent
                    text: card.primaryText
                    textFormat: Text.PlainText
                    color: Theme.onFill(parent.color)
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
                MouseArea { id: primaryArea; anchors.fill: parent; enabled: card.primaryEnabled; onClicked: card.primary() }
            }
            Rectangle {
                visible: card.secondaryText.length > 0
                width: secondaryLabel.implicitWidth + 32; height: 38; radius: 19
                color: Theme.chip
                scale: secondaryArea.pressed ? 0.96 : 1
                Behavior on scale { NumberAnimation { duration: 200 } }
                Text {
                    id: secondaryLabel
                    anchors.centerIn: parent
                    text: card.secondaryText
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 14
                }
                MouseArea { id: secondaryArea; anchors.fill: parent; onClicked: card.secondary() }
            }
        }
    }
}
