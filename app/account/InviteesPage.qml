import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Account

// "我的下级": the users the current user invited, as the service lists them.
RoutePage {
    id: page
    objectName: "inviteesPage"
    property var controller: null
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property real avatar: (wide ? 52 : 44) + (ScreenMetrics.isLandscape ? 8 : 0)

    Component.onCompleted: {
        controller = Controllers.ensure("InviteesController", routeId)
        controller.begin(routeArgs.userName || "")
        PageObservers.add(page)
    }
    Component.onDestruction: PageObservers.remove(page)
    // Laid out by bindings on the screen metrics: nothing more to redo.
    function rebuildPage() {}

    background: Rectangle { color: Theme.page }
    header: AccountTopBar { title: "我的下级" }

    Column {
        objectName: "inviteesLoading"
        visible: page.controller && page.controller.loading
        anchors.centerIn: parent
        spacing: 12
        BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
        Text { text: "加载中..."; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 14 }
    }

    Column {
        objectName: "inviteesEmpty"
        visible: page.controller && !page.controller.loading && page.controller.invitees.count === 0
        anchors.centerIn: parent
        spacing: 10
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "👥"; font.pixelSize: 56; textFormat: Text.PlainText; opacity: 0.6 }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "暂无下级用户"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 17 }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "邀请好友注册后，这里会显示"; textFormat: Text.PlainText; color: Theme.faintInk; font.pixelSize: 13 }
    }

    ListView {
        id: list
        objectName: "inviteesList"
        visible: page.controller && !page.controller.loading && page.controller.invitees.count > 0
        anchors { fill: parent; margins: page.wide ? 16 : 12 }
        spacing: page.wide ? 12 : 8
        model: page.controller ? page.controller.invitees : null
        // Pull down past the top to refresh.
        onDragEnded: if (contentY < -72) page.controller.reload()
        delegate: Rectangle {
            required property string title
            required property string initial
            required property string points
            required property string invitees
            width: list.width
            height: page.avatar + 24
            radius: 14
            color: Theme.card
            border.color: Theme.cardBorder
            RowLayout {
                anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                spacing: 12
                Rectangle {
                    implicitWidth: page.avatar; implicitHeight: page.avatar; radius: page.avatar / 2
                    color: Theme.accentSoft
                    Text { anchors.centerIn: parent; text: initial; textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: page.avatar * 0.42; font.weight: Font.Bold }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text { Layout.fillWidth: true; text: title; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: page.wide ? 17 : 15; elide: Text.ElideRight }
                    Row {
                        spacing: 8
                        Repeater {
                            model: ["积分 " + points, "人头 " + invitees]
                            delegate: Rectangle {
                                required property string modelData
                                implicitWidth: chipText.implicitWidth + 16; implicitHeight: 22; radius: 11
                                color: Theme.chip
                                Text { id: chipText; anchors.centerIn: parent; text: modelData; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 12 }
                            }
                        }
                    }
                }
                Text { text: "›"; textFormat: Text.PlainText; color: Theme.faintInk; font.pixelSize: 24 }
            }
        }
    }
}
