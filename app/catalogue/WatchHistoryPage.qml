import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Catalogue

// "观看记录": one row per name, newest first; swipe to delete; the menu
// exports, imports and clears through the clipboard.
RoutePage {
    id: page
    objectName: "watchHistoryPage"
    property var controller: null
    readonly property real margin: ScreenMetrics.isWideScreen ? 16 : 12

    Component.onCompleted: {
        controller = Controllers.ensure("WatchHistoryController", routeId)
        if (controller) controller.menuOpen = false
    }

    background: Rectangle { color: Theme.page }
    header: Rectangle {
        height: 56
        color: Theme.bar
        // Closes the page, also while a snack bar shows.
        BackButton { objectName: "historyBackButton"; closesSnackBar: false; anchors { left: parent.left; verticalCenter: parent.verticalCenter } }
        Text {
            anchors.centerIn: parent
            text: "观看记录"
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors { fill: parent; leftMargin: page.margin; rightMargin: page.margin; topMargin: page.margin }
        model: page.controller ? page.controller.records : []
        delegate: WatchRecordRow {
            objectName: "historyRow" + index
            controller: page.controller
        }
    }

    EmptyRecords {
        objectName: "historyEmpty"
        visible: page.controller && page.controller.count === 0
        anchors.centerIn: parent
        title: "暂无观看记录"
        hint: "去首页看看有什么好剧吧"
    }

    // The menu: three pills over the round button.
    Column {
        anchors { right: fab.right; bottom: fab.top; bottomMargin: 12 }
        spacing: 12
        opacity: page.controller && page.controller.menuOpen ? 1 : 0
        enabled: opacity > 0.99
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Repeater {
            model: [
                { label: "导出", icon: "⇪", danger: false, name: "menuExport" },
                { label: "导入", icon: "⇩", danger: false, name: "menuImport" },
                { label: "清空", icon: "✕", danger: true, name: "menuClear" },
            ]
            Rectangle {
                required property var modelData
                objectName: modelData.name
                anchors.right: parent.right
                width: pillRow.implicitWidth + 28; height: 40; radius: 20
                color: modelData.danger ? Theme.danger : Theme.accent
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text { text: modelData.icon; color: Theme.onFill(modelData.danger ? Theme.danger : Theme.accent); font.pixelSize: 15 }
                    Text { text: modelData.label; textFormat: Text.PlainText; color: Theme.onFill(modelData.danger ? Theme.danger : Theme.accent); font.pixelSize: 14; font.weight: Font.DemiBold }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (modelData.label === "导出") page.controller.exportWatchRecords()
                        else if (modelData.label === "导入") page.controller.importWatchRecords()
                        else page.controller.clearWatchRecords()
                    }
                }
            }
        }
    }
    Rectangle {
        id: fab
        objectName: "historyMenuButton"
        anchors { right: parent.right; bottom: parent.bottom; margins: 20 }
        width: 56; height: 56; radius: 28
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.gradientStart }
            GradientStop { position: 1; color: Theme.gradientEnd }
        }
        Text {
            anchors.centerIn: parent
            text: page.controller && page.controller.menuOpen ? "✕" : "+"
            color: Theme.onAccent
            font.pixelSize: 26
        }
        MouseArea { anchors.fill: parent; onClicked: page.controller.menuOpen = !page.controller.menuOpen }
    }
}
