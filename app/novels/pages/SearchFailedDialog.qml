import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// "搜索失败": "好的" closes it; "去添加书源" opens the import page above it,
// the dialog staying beneath until the user comes back and closes it.
Pane {
    id: dialog
    objectName: "searchFailedDialog"
    property int routeId: -1
    property var routeArgs: ({})
    // The overlay sizes a dialog by its implicit width.
    implicitWidth: Math.min(ScreenMetrics.logicalScreenWidth * 0.85, 480)
    width: implicitWidth
    padding: 20
    background: Rectangle { color: Theme.card; radius: 14; border.color: Theme.cardBorder }

    ColumnLayout {
        width: parent.width
        spacing: 14
        Label {
            Layout.fillWidth: true
            text: dialog.routeArgs.title || "搜索失败"
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 18
            font.bold: true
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
            Button {
                objectName: "searchFailedOk"
                leftPadding: 18; rightPadding: 18
                background: Rectangle { implicitHeight: 38; radius: 19; color: Theme.chip }
                contentItem: Text { text: "好的"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 15; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                onClicked: Dialogs.answer(dialog.routeId, "好的")
            }
            Button {
                objectName: "searchFailedAddSources"
                leftPadding: 18; rightPadding: 18
                background: Rectangle { implicitHeight: 38; radius: 19; color: Theme.accent }
                contentItem: Text { text: "去添加书源"; textFormat: Text.PlainText; color: Theme.onAccent; font.pixelSize: 15; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                onClicked: Router.pushPage(dialog.routeArgs.importPage)
            }
        }
    }
}
