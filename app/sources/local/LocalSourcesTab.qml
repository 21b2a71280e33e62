import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Frame
import Yunjian.Sources

// Second tab of the hub: the device's API and web sources, their copy and
// deletion, "添加API源" and "生成订阅".
Item {
    id: tab
    objectName: "localSourcesTab"
    property bool firstRun: false
    property var controller: null
    property real topInset: 0
    readonly property real margin: ScreenMetrics.isWideScreen ? 16 : 12

    TabNotice {
        id: notice
        y: tab.topInset
        width: parent.width
        text: "本地源均为用户添加，与云笺无关"
    }

    ListView {
        id: list
        objectName: "localSourceList"
        anchors { top: notice.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.margins: tab.margin
        model: tab.controller ? tab.controller.sourceItems : null
        bottomMargin: 100
        clip: true
        delegate: SourceCard {
            id: card
            required property int index
            required property var name
            required property int leixing
            width: ListView.view.width
            objectName: "localSourceCard" + index
            title: name || ""
            chip: leixing === 0 ? "API源" : "网页源"
            glyph: leixing === 0 ? "⚡" : "网"
            badgeStart: leixing === 0 ? "#5B8CFF" : "#FFB057"
            badgeEnd: leixing === 0 ? "#3D6BFF" : "#FF7A3D"
            showCopy: true
            onCopyClicked: tab.controller.copyItem(index)
            onSwipedAway: tab.controller.requestDelete(index)
            onDismissed: if (tab.controller) tab.controller.finishDelete(card.name || "", card.leixing)
            Connections {
                target: tab.controller
                function onDeleteAnswered(itemName, itemKind, deleted) {
                    if (itemName === (card.name || "") && itemKind === card.leixing)
                        card.answerDelete(deleted)
                }
            }
        }
    }

    EmptyListView {
        objectName: "localSourcesEmpty"
        visible: list.count === 0
        anchors.centerIn: parent
        glyph: "⚡"
        title: "暂无本地源"
        hint: "点击下方按钮添加源"
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 30
        spacing: 12
        GradientButton {
            objectName: "addApiSourceButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: 44
            text: "添加API源"
            onClicked: tab.controller.openAddApiSourceDialog(tab.firstRun)
        }
        GradientButton {
            objectName: "generateSubscriptionButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: 44
            text: "生成订阅"
            onClicked: tab.controller.openGenerateDialog()
        }
    }
}
