import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 使用说明 of the novel web page: how to get back to the search.
NovelDialogCard {
    id: dialog
    objectName: "usageTipDialog"
    property int routeId: -1
    property var routeArgs: ({})
    icon: "i"
    title: "使用说明"

    Text {
        width: parent.width
        text: "在此页面找到喜欢的小说后，点击顶部【返回搜索】即可继续搜索。"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.softInk
        font.pixelSize: 14
        textFormat: Text.PlainText
    }

    buttons: [
        NovelDialogButton { objectName: "usageTipOk"; label: "好的"; strong: true; onClicked: Dialogs.answer(dialog.routeId, "好的") }
    ]
}
