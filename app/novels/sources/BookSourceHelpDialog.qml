import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 书源帮助: what the app does, which rules it takes, where to find sources;
// "使用推荐书源" answers "use", "关闭" answers "done".
NovelDialogCard {
    id: dialog
    objectName: "bookSourceHelpDialog"
    property int routeId: -1
    property var routeArgs: ({})
    icon: "?"
    title: "书源帮助"

    Flickable {
        width: parent.width
        height: Math.min(helpText.implicitHeight, Math.max(90, (dialog.Window.height > 0 ? dialog.Window.height : 800) - 250))
        contentHeight: helpText.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Text {
            id: helpText
            objectName: "bookSourceHelpText"
            width: parent.width
            wrapMode: Text.Wrap
            color: Theme.softInk
            font.pixelSize: 14
            lineHeight: 1.3
            textFormat: Text.PlainText
            text: "本 APP 不提供内容，只提供浏览服务，按照用户自定义的规则加载特定网站的网页。\n\n"
                  + "• 使用 [阅读3.0] 书源规则，不完全兼容 [阅读2.0] 规则\n"
                  + "• 仅支持 JSOUP 格式和 CSS 格式的书源，导入自动过滤\n"
                  + "• 你可以从搜索引擎、Gitee、GitHub、酷安等社区获取别人分享的书源\n\n"
                  + "新手上路？点击【使用推荐书源】开始搜索！\n              "
        }
    }

    buttons: [
        NovelDialogButton { objectName: "helpClose"; label: "关闭"; onClicked: Dialogs.answer(dialog.routeId, "done") },
        NovelDialogButton { objectName: "helpUseRecommended"; label: "使用推荐书源"; strong: true; onClicked: Dialogs.answer(dialog.routeId, "use") }
    ]
}
