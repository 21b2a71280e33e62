import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Frame

// One row of the hub's lists: a gradient badge with a glyph, the title (bold,
// two lines at most), a subtitle and an optional trailing button. It is
// swiped away and dismissed as every deletable row is (SwipeDismissDelegate).
SwipeDismissDelegate {
    id: card
    property string title: ""
    property string subtitle: ""
    property string chip: ""
    property string glyph: "★"
    property color badgeStart: "#5B8CFF"
    property color badgeEnd: "#3D6BFF"
    property bool showCopy: false
    readonly property bool wide: ScreenMetrics.isWideScreen
    signal copyClicked()

    padding: 0
    topPadding: 0
    bottomPadding: 12

    contentItem: Rectangle {
        implicitHeight: Math.max(84, row.implicitHeight + 28)
        radius: 16
        color: Theme.card
        border.color: Theme.cardBorder
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 14
            spacing: 14
            Rectangle {
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                radius: 14
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.badgeStart }
                    GradientStop { position: 1; color: card.badgeEnd }
                }
                Text {
                    anchors.centerIn: parent
                    text: card.glyph
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 24
                    font.bold: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "cardTitle"
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: card.wide ? 17 : 16
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: card.chip.length > 0
                    Layout.preferredWidth: chipText.implicitWidth + 16
                    Layout.preferredHeight: 22
                    radius: 11
                    color: Theme.accentSoft
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: card.chip
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: 11
                    }
                }
                Text {
                    visible: card.subtitle.length > 0
                    Layout.fillWidth: true
                    text: card.subtitle
                    textFormat: Text.PlainText
                    color: Theme.softInk
                    font.pixelSize: card.wide ? 12 : 11
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            RoundButton {
                visible: card.showCopy
                objectName: "copyButton"
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                flat: true
                background: Rectangle { radius: 22; color: Theme.chip }
                // Two overlapping sheets: the copy icon.
                contentItem: Item {
                    Rectangle {
                        x: parent.width / 2 - 6; y: parent.height / 2 - 8
                        width: 12; height: 14; radius: 2
                        color: "transparent"; border.width: 1.6; border.color: Theme.accent
                    }
                    Rectangle {
                        x: parent.width / 2 - 2; y: parent.height / 2 - 4
                        width: 12; height: 14; radius: 2
                        color: Theme.chip; border.width: 1.6; border.color: Theme.accent
                    }
                }
                onClicked: card.copyClicked()
            }
            Text {
                visible: !card.showCopy
                text: "›"
                textFormat: Text.PlainText
                color: Theme.faintInk
                font.pixelSize: 26
            }
        }
    }
}
