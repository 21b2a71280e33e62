import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 导入书源: the captured link and the question; "直接导入" answers "not",
// "校验" answers "check".
NovelDialogCard {
    id: dialog
    objectName: "importVerifyDialog"
    property int routeId: -1
    property var routeArgs: ({})
    icon: "\u2193"
    title: "导入书源"

    Text {
        objectName: "importVerifyText"
        width: parent.width
        text: dialog.routeArgs.message || ""
        wrapMode: Text.WrapAnywhere
        color: Theme.softInk
        font.pixelSize: 14
        textFormat: Text.PlainText
    }

    buttons: [
        NovelDialogButton { objectName: "importDirect"; label: "直接导入"; onClicked: Dialogs.answer(dialog.routeId, "not") },
        NovelDialogButton { objectName: "importVerify"; label: "校验"; strong: true; onClicked: Dialogs.answer(dialog.routeId, "check") }
    ]
}
