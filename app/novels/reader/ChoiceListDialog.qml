import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// A titled list of choices, the current one checked; a tap emits chosen with
// the row's value and closes. Tapping outside closes it with nothing. Used by
// the font chooser (rows drawn in their own font) and the direction chooser.
Popup {
    id: dialog
    property string title
    // Rows: {name, value, family ("" for the default font)}.
    property var rows: []
    property var current
    signal chosen(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    width: Math.min(320, (parent ? parent.width : 360) - 40)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { color: Theme.card; radius: 12; border.color: Theme.cardBorder }

    contentItem: Column {
        Text {
            width: parent.width
            height: 52
            leftPadding: 20
            verticalAlignment: Text.AlignVCenter
            text: dialog.title
            color: Theme.ink
            font.pixelSize: 18
            font.bold: true
        }
        Repeater {
            model: dialog.rows
            delegate: Rectangle {
                required property var modelData
                required property int index
                objectName: dialog.objectName + "Row" + index
                width: dialog.width
                height: 52
                color: tap.pressed ? Theme.chip : "transparent"
                Text {
                    anchors { left: parent.left; leftMargin: 20; right: check.left; verticalCenter: parent.verticalCenter }
                    text: modelData.name
                    elide: Text.ElideRight
                    color: Theme.ink
                    font.pixelSize: 20
                    font.family: modelData.family ? modelData.family : Qt.application.font.family
                }
                Text {
                    id: check
                    anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
                    visible: String(modelData.value) === String(dialog.current)
                    text: "✓"
                    color: Theme.accent
                    font.pixelSize: 20
                }
                MouseArea {
                    id: tap
                    anchors.fill: parent
                    onClicked: { dialog.close(); dialog.chosen(modelData.value) }
                }
            }
        }
        Item { width: 1; height: 8 }
    }
}
