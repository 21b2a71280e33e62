import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 温馨提示 before a book leaves the shelf: "不了" and "删除" answer with
// their own text. The shelf's own card: radius 20, dark grey or white.
NovelDialogCard {
    id: dialog
    objectName: "shelfRemoveDialog"
    property int routeId: -1
    property var routeArgs: ({})
    icon: "!"
    title: dialog.routeArgs.title || ""
    color: Theme.isDark ? "#1E1E1E" : "#FFFFFF"

    Text {
        objectName: "shelfRemoveText"
        width: parent.width
        text: dialog.routeArgs.message || ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.softInk
        font.pixelSize: 15
        textFormat: Text.PlainText
    }

    buttons: [
        NovelDialogButton { objectName: "shelfRemoveKeep"; label: "不了"; onClicked: Dialogs.answer(dialog.routeId, label) },
        NovelDialogButton { objectName: "shelfRemoveDelete"; label: "删除"; strong: true; onClicked: Dialogs.answer(dialog.routeId, label) }
    ]
}
