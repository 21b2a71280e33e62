import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Sources

// Third tab of the hub: the remote and the user's parse interfaces, their
// details and deletion, and "添加解析".
Item {
    id: tab
    objectName: "parseInterfacesTab"
    property var controller: null
    property real topInset: 0
    readonly property real margin: ScreenMetrics.isWideScreen ? 16 : 12

    TabNotice {
        id: notice
        y: tab.topInset
        width: parent.width
        text: "下方接口为用户自行添加，与云笺无关"
    }

    ListView {
        id: list
        objectName: "parseInterfaceList"
        anchors { top: notice.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.margins: tab.margin
        model: tab.controller ? tab.controller.interfaces : null
        bottomMargin: 100
        clip: true
        delegate: SourceCard {
            id: card
            required property int index
            required property var bianma
            width: ListView.view.width
            objectName: "parseInterfaceCard" + index
            title: bianma ? bianma : "未知解析"
            subtitle: "点击查看接口内容"
            glyph: "解"
            badgeStart: "#8E7BFF"
            badgeEnd: "#5B6BFF"
            onClicked: tab.controller.showDetails(index)
            onSwipedAway: tab.controller.requestDelete(index)
            onDismissed: if (tab.controller) tab.controller.finishDelete(card.index)
            Connections {
                target: tab.controller
                function onDeleteAnswered(row, deleted) {
                    if (row === card.index)
                        card.answerDelete(deleted)
                }
            }
        }
    }

    EmptyListView {
        objectName: "parseInterfacesEmpty"
        visible: list.count === 0
        anchors.centerIn: parent
        glyph: "解"
        title: "暂无解析"
        hint: "点击下方按钮添加解析"
    }

    GradientButton {
        objectName: "addParseInterfaceButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        width: Math.max(ScreenMetrics.logicalScreenWidth * 0.4, implicitWidth)
        text: "添加解析"
        glyph: "＋"
        onClicked: tab.controller.openAddDialog()
    }
}
