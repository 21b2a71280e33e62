import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 导入书源 while importBookSources runs: a spinner and the latest report;
// "关闭" once the import has finished.
NovelDialogCard {
    id: dialog
    objectName: "importProgressDialog"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property var progress: routeArgs.progress || null
    icon: "\u2193"
    title: "导入书源"

    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36; height: 36
        running: dialog.progress ? !dialog.progress.finished : false
        visible: running
    }
    Text {
        objectName: "importProgressText"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.progress ? dialog.progress.statusText : ""
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 12
        elide: Text.ElideRight
        color: Theme.ink
        font.pixelSize: 14
        textFormat: Text.PlainText
    }

    buttons: [
        NovelDialogButton {
            objectName: "importProgressClose"
            visible: dialog.progress ? dialog.progress.finished : false
            label: "关闭"
            strong: true
            onClicked: Dialogs.answer(dialog.routeId, "关闭")
        }
    ]
}
