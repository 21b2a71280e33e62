import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Sources

// First tab of the hub: the stored subscriptions, their copy and deletion,
// and "添加订阅".
Item {
    id: tab
    objectName: "subscriptionsTab"
    property bool firstRun: false
    property var controller: null
    property real topInset: 0
    readonly property real margin: ScreenMetrics.isWideScreen ? 16 : 12

    TabNotice {
        id: notice
        y: tab.topInset
        width: parent.width
        text: "订阅均为用户制作添加，其提供的内容与云笺无关，如有问题联系订阅提供的联系方式"
    }

    ListView {
        id: list
        objectName: "subscriptionList"
        anchors { top: notice.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.margins: tab.margin
        model: tab.controller ? tab.controller.subscriptions : null
        bottomMargin: 100
        clip: true
        delegate: SourceCard {
            id: card
            required property int index
            required property var dyname
            required property var dyurl
            required property var dyzz
            width: ListView.view.width
            objectName: "subscriptionCard" + index
            title: dyname ? dyname : "未知订阅"
            subtitle: dyzz ? dyzz : "此订阅作者未留联系方式"
            glyph: "订"
            showCopy: true
            onCopyClicked: tab.controller.copyAddress(index)
            onSwipedAway: tab.controller.requestDelete(index)
            onDismissed: if (tab.controller) tab.controller.finishDelete(card.dyurl || "")
            Connections {
                target: tab.controller
                function onDeleteAnswered(url, deleted) {
                    if (url === (card.dyurl || ""))
                        card.answerDelete(deleted)
                }
            }
        }
    }

    EmptyListView {
        objectName: "subscriptionsEmpty"
        visible: list.count === 0
        anchors.centerIn: parent
        glyph: "订"
        title: "暂无订阅"
        hint: "点击下方按钮添加订阅"
    }

    GradientButton {
        objectName: "addSubscriptionButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        width: Math.max(ScreenMetrics.logicalScreenWidth * 0.4, implicitWidth)
        text: "添加订阅"
        glyph: "＋"
        onClicked: tab.controller.openAddDialog(tab.firstRun)
    }
}
