import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame

// The standard dialog of a dialog route: title, message and one button per
// entry of its arguments' "buttons"; a button answers the dialog with its text.
// "styles" gives each button its look by position: "" (plain), "danger" (red)
// or "strong" (blue, bold). Without any style the last button is the
// highlighted one; a dialog that styles its buttons highlights none. Every text may
// come from outside, so all of them are plain text.
Pane {
    id: dialog
    objectName: "standardDialog"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property var buttons: routeArgs.buttons || []
    readonly property var styles: routeArgs.styles || []
    readonly property bool styled: {
        for (let i = 0; i < styles.length; ++i)
            if (styles[i])
                return true
        return false
    }
    width: Math.min(ScreenMetrics.logicalScreenWidth * 0.85, 480)
    padding: 20
    background: Rectangle { color: Theme.card; radius: 14; border.color: Theme.cardBorder }

    ColumnLayout {
        width: parent.width
        spacing: 14
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.routeArgs.title || ""
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "dialogMessage"
            Layout.fillWidth: true
            text: dialog.routeArgs.message || ""
            textFormat: Text.PlainText
            color: Theme.softInk
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                model: dialog.buttons
                Button {
                    id: button
                    readonly property string look: dialog.styles[index] || ""
                    objectName: "dialogButton" + index
                    text: modelData
                    flat: dialog.styled || index < dialog.buttons.length - 1
                    highlighted: !flat
                    // Our own face: the style's highlighted one drew white
                    // text on a near-white box.
                    background: Rectangle {
                        implicitWidth: 64
                        implicitHeight: 36
                        radius: 18
                        color: button.highlighted ? Theme.accent : "transparent"
                        opacity: button.down ? 0.75 : 1
                    }
                    contentItem: Text {
                        objectName: "dialogButtonLabel" + index
                        text: button.text
                        textFormat: Text.PlainText
                        font.bold: button.look === "strong" || button.highlighted
                        font.pixelSize: 15
                        color: button.look === "danger" ? Theme.danger
                             : button.look === "strong" ? Theme.accent
                             : button.highlighted ? Theme.onAccent : Theme.ink
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    onClicked: Dialogs.answer(dialog.routeId, modelData)
                }
            }
        }
    }
}
