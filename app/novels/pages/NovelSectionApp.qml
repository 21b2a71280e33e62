import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Novels

// The novel section (main tab 小说): its own navigator, mirrored by the stack
// view below, and the four tabs 书架, 社区, 书源, 设置 as a bar across the top
// in portrait or a rail on the left in landscape.
Rectangle {
    id: app
    objectName: "novelSectionApp"
    property int routeId: -1
    readonly property bool landscape: ScreenMetrics.isLandscape
    readonly property var tabs: [
        { label: "书架", icon: "shelf" },
        { label: "社区", icon: "people" },
        { label: "书源", icon: "source" },
        { label: "设置", icon: "gear" }
    ]
    color: Theme.page

    NovelSectionState { id: novelSection; objectName: "novelSection" }

    function itemOf(id) {
        for (let i = stack.depth - 1; i >= 0; --i) {
            const item = stack.get(i, StackView.DontLoad)
            if (item && item.routeId === id)
                return item
        }
        return null
    }

    StackView {
        id: stack
        objectName: "novelStack"
        anchors {
            fill: parent
            topMargin: app.landscape ? 0 : bar.height
            leftMargin: app.landscape ? rail.width : 0
        }
        clip: true
    }

    Connections {
        target: novelSection.navigator
        function onPushed(id, name, page, args, kind) {
            stack.push(page, { routeId: id, routeArgs: args })
        }
        function onPopped(id, kind) {
            const item = app.itemOf(id)
            if (!item)
                return
            const index = item.StackView.index
            stack.pop(index > 0 ? stack.get(index - 1, StackView.DontLoad) : null)
        }
        function onReplaced(id, name, page, args, kind) {
            stack.replace(null, page, { routeId: id, routeArgs: args })
        }
        function onPushedOver(id, name, page, args, kind, keptId) {
            const kept = keptId > 0 ? app.itemOf(keptId) : null
            if (!kept) {
                stack.replace(null, page, { routeId: id, routeArgs: args })
                return
            }
            if (stack.currentItem !== kept)
                stack.pop(kept, StackView.Immediate)
            stack.push(page, { routeId: id, routeArgs: args })
        }
    }

    // Portrait: the bar across the top.
    Rectangle {
        id: bar
        objectName: "novelTabBar"
        visible: !app.landscape
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 50 + ScreenMetrics.safeTop
        color: Theme.card
        Row {
            anchors { fill: parent; topMargin: ScreenMetrics.safeTop }
            Repeater {
                model: app.tabs
                NovelTabItem {
                    required property var modelData
                    required property int index
                    objectName: "novelTab" + index
                    width: bar.width / 4
                    height: 50
                    icon: modelData.icon
                    label: modelData.label
                    selected: novelSection.currentTab === index
                    sideBySide: false
                    onTapped: novelSection.selectTab(index)
                }
            }
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 0.5; color: Theme.divider }
    }

    // Landscape: the rail on the left.
    Rectangle {
        id: rail
        objectName: "novelTabRail"
        visible: app.landscape
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 180
        color: Theme.card
        radius: 15
        // Square on the left: only the right corners are rounded.
        Rectangle { anchors { left: parent.left; top: parent.top; bottom: parent.bottom } width: 16; color: parent.color }
        Rectangle { anchors { right: parent.right; top: parent.top; bottom: parent.bottom; topMargin: 15; bottomMargin: 15 } width: 0.5; color: Theme.divider }
        Column {
            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 56 }
            spacing: 4
            Repeater {
                model: 3
                NovelTabItem {
                    required property int index
                    objectName: "novelRailTab" + index
                    width: rail.width
                    height: 52
                    icon: app.tabs[index].icon
                    label: app.tabs[index].label
                    selected: novelSection.currentTab === index
                    sideBySide: true
                    onTapped: novelSection.selectTab(index)
                }
            }
        }
        NovelTabItem {
            objectName: "novelRailTab3"
            anchors { left: parent.left; bottom: parent.bottom; bottomMargin: 16 }
            width: rail.width
            height: 52
            icon: app.tabs[3].icon
            label: app.tabs[3].label
            selected: novelSection.currentTab === 3
            sideBySide: true
            onTapped: novelSection.selectTab(3)
        }
    }

    Component.onCompleted: {
        novelSection.start()
        novelSection.watchFirstFrame(app)
    }
}
