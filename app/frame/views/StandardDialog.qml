import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame

// The standard dialog of a dialog route: title, message and one button per
// entry of its arguments' "buttons"; a button answers the dialog with its text.
Pane {
    id: dialog
    objectName: "standardDialog"
    property int routeId: -1
    property var routeArgs: ({})
    width: Math.min(ScreenMetrics.logicalScreenWidth * 0.85, 480)
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 14
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.routeArgs.title || ""
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "dialogMessage"
            Layout.fillWidth: true
            text: dialog.routeArgs.message || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                model: dialog.routeArgs.buttons || []
                Button {
                    objectName: "dialogButton" + index
                    text: modelData
                    flat: index < (dialog.routeArgs.buttons || []).length - 1
                    highlighted: !flat
                    onClicked: Dialogs.answer(dialog.routeId, modelData)
                }
            }
        }
    }
}
