import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Downloads

// "下载管理": the downloading tasks and the completed videos, with edit mode
// for batch deletions. Everything it shows comes from its controller.
Rectangle {
    id: page
    objectName: "downloadManagerPage"
    property int routeId: 0
    property var routeArgs: ({})
    color: Theme.page

    DownloadManagerController { id: manager; objectName: "downloadManager" }

    Component.onCompleted: {
        PageObservers.add(page)
        Qt.callLater(manager.attach)
    }
    Component.onDestruction: PageObservers.remove(page)

    // A round check box of the page (drawn, no style images).
    component Tick: Rectangle {
        property bool checked: false
        signal clicked()
        width: 22; height: 22; radius: 11
        color: checked ? Theme.accent : "transparent"
        border.width: checked ? 0 : 1.5
        border.color: Theme.faintInk
        Text { anchors.centerIn: parent; visible: parent.checked; text: "✓"; color: Theme.onFill(parent.color); font.pixelSize: 13; textFormat: Text.PlainText }
        MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: parent.clicked() }
    }

    function statusColor(s) {
        return s === 0 ? "#FF9800" : s === 1 ? Theme.accent : s === 2 ? "#9E9E9E" : s === 3 ? "#4CAF50" : "#F44336"
    }

    // App bar
    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: Theme.card
        Text {
            objectName: "managerBack"
            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
            text: "‹"; font.pixelSize: 28; color: Theme.ink; textFormat: Text.PlainText
            MouseArea { anchors.fill: parent; anchors.margins: -10; onClicked: Router.pop() }
        }
        Text {
            anchors.centerIn: parent
            text: "下载管理"; font.pixelSize: 17; font.weight: Font.DemiBold; color: Theme.ink
            textFormat: Text.PlainText
        }
        Row {
            anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
            spacing: 18
            Repeater {
                model: manager.editMode ? ["取消"] : ["编辑", "清空"]
                Text {
                    objectName: "managerAction_" + modelData
                    text: modelData; font.pixelSize: 15; color: Theme.accent; textFormat: Text.PlainText
                    MouseArea {
                        anchors.fill: parent; anchors.margins: -8
                        onClicked: modelData === "取消" ? manager.editMode = false
                                 : modelData === "编辑" ? manager.editMode = true : manager.clearTab()
                    }
                }
            }
        }
    }

    // Tabs
    Row {
        id: tabs
        anchors.top: bar.bottom
        width: parent.width
        height: 44
        Repeater {
            model: ["正在下载", "已完成"]
            Item {
                width: tabs.width / 2; height: tabs.height
                Text {
                    anchors.centerIn: parent
                    text: modelData; font.pixelSize: 15
                    font.weight: manager.tabIndex === index ? Font.DemiBold : Font.Normal
                    color: manager.tabIndex === index ? Theme.accent : Theme.softInk
                    textFormat: Text.PlainText
                }
                Rectangle {
                    visible: manager.tabIndex === index
                    anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                    width: 28; height: 3; radius: 1.5; color: Theme.accent
                }
                MouseArea { objectName: "managerTab" + index; anchors.fill: parent; onClicked: manager.tabIndex = index }
            }
        }
    }

    Item {
        anchors { top: tabs.bottom; left: parent.left; right: parent.right; bottom: editBar.visible ? editBar.top : parent.bottom }

        // Downloading tab
        ListView {
            id: downloadingList
            objectName: "downloadingList"
            anchors.fill: parent
            visible: manager.tabIndex === 0
            clip: true
            model: manager.downloading
            delegate: Rectangle {
                width: downloadingList.width; height: 92
                color: Theme.card
                readonly property var r: model.row
                Row {
                    anchors { fill: parent; margins: 12 }
                    spacing: 10
                    Tick {
                        objectName: "taskTick_" + r.id
                        visible: manager.editMode
                        anchors.verticalCenter: parent.verticalCenter
                        checked: manager.selectedIds.indexOf(r.id) >= 0
                        onClicked: manager.toggleSelected(r.id)
                    }
                    NetworkPoster { width: 70; height: 50; url: r.coverUrl; anchors.verticalCenter: parent.verticalCenter }
                    // The action sits at the right edge: poster 70 + spacing,
                    // then the check box (edit mode) or the 40 wide action.
                    Column {
                        width: parent.width - 80 - (manager.editMode ? 32 : 50)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text { width: parent.width; text: r.title; elide: Text.ElideRight; color: Theme.ink; font.pixelSize: 15; textFormat: Text.PlainText }
                        Text { width: parent.width; text: r.statusText; elide: Text.ElideRight; color: page.statusColor(r.status); font.pixelSize: 12; textFormat: Text.PlainText }
                        Rectangle {
                            visible: r.status !== 4
                            width: parent.width; height: 4; radius: 2; color: Theme.divider
                            Rectangle { width: parent.width * Math.max(0, Math.min(1, r.progress)); height: parent.height; radius: 2; color: r.status === 2 ? "#9E9E9E" : Theme.accent }
                        }
                        Text {
                            visible: r.status !== 4
                            text: r.status === 2 ? "已暂停 - " + r.progressText : r.progressText + "  " + r.speedText
                            color: Theme.softInk; font.pixelSize: 12; textFormat: Text.PlainText
                        }
                        Rectangle {
                            visible: r.status === 4
                            width: Math.min(badge.implicitWidth + 12, parent.width); height: 20; radius: 4; color: "#33F44336"
                            Text { id: badge; anchors.centerIn: parent; width: Math.min(implicitWidth, parent.width - 12); elide: Text.ElideRight; text: r.errorBadge; color: "#F44336"; font.pixelSize: 11; textFormat: Text.PlainText }
                        }
                    }
                    // A pending task has no button while this process runs it;
                    // one left pending by an ended process can be resumed.
                    Text {
                        objectName: "taskAction_" + r.id
                        visible: !manager.editMode && (r.status !== 0 || r.idle)
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        horizontalAlignment: Text.AlignRight
                        text: r.status === 1 ? "❚❚" : "▶"
                        font.pixelSize: 18
                        color: r.status === 4 ? "#F44336" : Theme.accent
                        textFormat: Text.PlainText
                        MouseArea { anchors.fill: parent; anchors.margins: -10; onClicked: r.status === 1 ? manager.pauseTask(r.id) : manager.resumeTask(r.id) }
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            }
            Text {
                anchors.centerIn: parent
                visible: downloadingList.count === 0
                text: "没有正在下载的任务"; color: Theme.softInk; font.pixelSize: 15; textFormat: Text.PlainText
            }
        }

        // Completed tab
        ListView {
            id: completedList
            objectName: "completedList"
            anchors.fill: parent
            visible: manager.tabIndex === 1
            clip: true
            model: manager.completed
            delegate: Rectangle {
                width: completedList.width; height: 76
                color: Theme.card
                readonly property var r: model.row
                Row {
                    anchors { fill: parent; margins: 12 }
                    spacing: 10
                    Tick {
                        objectName: "groupTick_" + r.name
                        visible: manager.editMode
                        anchors.verticalCenter: parent.verticalCenter
                        checked: { manager.selectedIds; return manager.isGroupSelected(r.ids) }
                        onClicked: manager.toggleGroup(r.ids)
                    }
                    NetworkPoster { width: 70; height: 50; url: r.coverUrl; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        width: parent.width - 80 - (manager.editMode ? 32 : 70)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text { width: parent.width; text: r.name; elide: Text.ElideRight; maximumLineCount: 1; color: Theme.ink; font.pixelSize: 15; textFormat: Text.PlainText }
                        Text { text: r.countText; color: Theme.softInk; font.pixelSize: 12; textFormat: Text.PlainText }
                        Text { text: r.sizeText; color: Theme.softInk; font.pixelSize: 12; textFormat: Text.PlainText }
                    }
                    Rectangle {
                        visible: !manager.editMode
                        anchors.verticalCenter: parent.verticalCenter
                        width: 60; height: 30; radius: 15; color: Theme.accent
                        Text { anchors.centerIn: parent; text: "播放"; color: Theme.onAccent; font.pixelSize: 13; textFormat: Text.PlainText }
                        MouseArea { objectName: "playGroup"; anchors.fill: parent; onClicked: manager.playGroup(index) }
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            }
            Text {
                anchors.centerIn: parent
                visible: completedList.count === 0
                text: "暂无已完成任务"; color: Theme.softInk; font.pixelSize: 15; textFormat: Text.PlainText
            }
        }
    }

    // Edit bar
    Rectangle {
        id: editBar
        visible: manager.editMode
        anchors.bottom: parent.bottom
        width: parent.width; height: 56
        color: Theme.card
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Row {
            anchors.centerIn: parent
            spacing: 28
            Row {
                spacing: 4
                Tick { objectName: "selectAllTick"; anchors.verticalCenter: parent.verticalCenter; checked: manager.allSelected; onClicked: manager.toggleSelectAll() }
                Text {
                    objectName: "selectAllLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: manager.allSelected ? "取消全选" : "全选"; color: Theme.ink; font.pixelSize: 15; textFormat: Text.PlainText
                    MouseArea { objectName: "selectAllToggle"; anchors.fill: parent; onClicked: manager.toggleSelectAll() }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "反选"; color: Theme.ink; font.pixelSize: 15; textFormat: Text.PlainText
                MouseArea { objectName: "invertSelection"; anchors.fill: parent; onClicked: manager.invertSelection() }
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 96; height: 34; radius: 17
                color: manager.selectedIds.length > 0 ? "#F44336" : Theme.chip
                Text { objectName: "deleteSelectedLabel"; anchors.centerIn: parent; text: manager.deleteLabel; color: manager.selectedIds.length > 0 ? "white" : Theme.faintInk; font.pixelSize: 14; textFormat: Text.PlainText }
                MouseArea { objectName: "deleteSelected"; anchors.fill: parent; enabled: manager.selectedIds.length > 0; onClicked: manager.deleteSelected() }
            }
        }
    }
}
