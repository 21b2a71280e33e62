import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 导入书源: the captured link and the question; "直接导入" answers "not",
// "校验" answers "check". The link takes at most three lines (cut with an
// ellipsis), so however long it is the question and the buttons stay on
// the screen.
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
        text: dialog.routeArgs.link || ""
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 3
        elide: Text.ElideRight
        color: Theme.softInk
        font.pixelSize: 14
        textFormat: Text.PlainText
    }
    Text {
        objectName: "importVerifyQuestion"
        width: parent.width
        topPadding: 8
        text: dialog.routeArgs.question || ""
        wrapMode: Text.Wrap
        color: Theme.softInk
        font.pixelSize: 14
        textFormat: Text.PlainText
    }

    buttons: [
        NovelDialogButton { objectName: "importDirect"; label: "直接导入"; onClicked: Dialogs.answer(dialog.routeId, "not") },
        NovelDialogButton { objectName: "importVerify"; label: "校验"; strong: true; onClicked: Dialogs.answer(dialog.routeId, "check") }
    ]
}
