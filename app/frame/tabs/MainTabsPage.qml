import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame

// "/": the five main tabs over a floating bottom bar. All five pages are
// built at once and stay alive, so each keeps its state and starts loading.
RoutePage {
    id: page
    objectName: "mainTabsPage"
    property var controller: null
    readonly property bool dark: Theme.isDark
    readonly property color accent: dark ? "#6EA8FF" : "#3D8BFF"
    readonly property var tabs: [
        { label: "首页", icon: "home", page: "qrc:/Yunjian/Catalogue/HomePage.qml" },
        { label: "发现", icon: "discover", page: "qrc:/Yunjian/Catalogue/DiscoverPage.qml" },
        { label: "小说", icon: "novel", page: "qrc:/Yunjian/Novels/pages/NovelSectionApp.qml" },
        { label: "福利", icon: "welfare", page: "qrc:/Yunjian/Frame/WelfarePage.qml" },
        { label: "我的", icon: "mine", page: "qrc:/Yunjian/Account/MinePage.qml" }
    ]
    readonly property int currentIndex: controller ? controller.currentIndex : 0
    readonly property bool barHidden: controller ? controller.barHidden : false

    Component.onCompleted: controller = Controllers.ensure("MainTabsController", routeId)

    background: Rectangle { color: page.dark ? "#101117" : "#F5F6FA" }

    // 1. The pages, all built, one shown.
    StackLayout {
        id: pages
        objectName: "tabPages"
        anchors.fill: parent
        currentIndex: page.currentIndex
        Repeater {
            model: page.tabs
            Loader {
                objectName: "tabPage" + index
                required property var modelData
                required property int index
                Component.onCompleted: setSource(modelData.page, { routeId: page.routeId })
            }
        }
    }

    // 2. The bar's stand-in while the novel tab hides it.
    Rectangle {
        id: barButton
        objectName: "barButton"
        visible: page.barHidden
        width: 52; height: 52; radius: 26
        x: page.controller && page.controller.hasButtonPosition ? page.controller.buttonPosition.x : 20
        y: page.controller && page.controller.hasButtonPosition ? page.controller.buttonPosition.y
                                                                   : page.controller ? page.controller.startY(page.height, ScreenMetrics.safeBottom) : 0
        z: 10
        color: page.dark ? "#2A2C3A" : "#FFFFFF"
        border.color: page.dark ? "#393C4D" : "#E6E8F0"
        onVisibleChanged: if (visible && page.controller) page.controller.placeButton(page.height, ScreenMetrics.safeBottom)
        Rectangle { // soft shadow
            anchors.fill: parent; anchors.topMargin: 3; anchors.leftMargin: 1
            radius: 26; z: -1
            color: Qt.rgba(0, 0, 0, page.dark ? 0.5 : 0.12)
        }
        TabIcon {
            anchors.centerIn: parent
            kind: "grid"
            color: page.dark ? "white" : page.accent
        }
        MouseArea {
            anchors.fill: parent
            // Takes the hover too, so nothing beneath the button shows its tooltip.
            hoverEnabled: true
            property point last
            property bool moved: false
            onPressed: (mouse) => { last = mapToItem(page, mouse.x, mouse.y); moved = false }
            onPositionChanged: (mouse) => {
                const p = mapToItem(page, mouse.x, mouse.y)
                const dx = p.x - last.x, dy = p.y - last.y
                if (!moved && Math.abs(dx) + Math.abs(dy) < 4)
                    return
                moved = true
                last = p
                page.controller.dragButton(dx, dy, page.width, page.height)
            }
            onClicked: if (!moved) page.controller.showBar()
        }
    }

    // 3. The announcement, under the bar: the tabs stay usable while it shows.
    AnnouncementOverlay {
        z: 15
        controller: page.controller
    }

    // 4. The floating bottom bar.
    Item {
        id: bar
        objectName: "bottomBar"
        visible: !page.barHidden
        z: 20
        height: FloatingTabBar.barHeight
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: FloatingTabBar.sideMargin; rightMargin: FloatingTabBar.sideMargin
                  bottomMargin: FloatingTabBar.bottomMargin }
        Rectangle { // soft shadow
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.margins: -1
            radius: 25
            color: Qt.rgba(0, 0, 0, page.dark ? 0.45 : 0.08)
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: page.dark ? Qt.rgba(0.13, 0.14, 0.18, 0.96) : Qt.rgba(1, 1, 1, 0.97)
            border.width: 1
            border.color: page.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
        }
        Row {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            Repeater {
                model: page.tabs
                Item {
                    id: tabItem
                    objectName: "tabItem" + index
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === page.currentIndex
                    width: (bar.width - 12) / 5
                    height: bar.height
                    Rectangle {
                        anchors.centerIn: parent
                        width: tabItem.selected ? 62 : 48
                        height: 44
                        radius: 16
                        color: tabItem.selected ? Qt.rgba(page.accent.r, page.accent.g, page.accent.b, page.dark ? 0.18 : 0.10)
                                             : "transparent"
                        Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        TabIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            kind: tabItem.modelData.icon
                            width: tabItem.selected ? 22 : 20
                            height: width
                            scale: tabItem.selected ? 1.0 : 0.92
                            color: tabItem.selected ? page.accent : (page.dark ? "#8A8D9B" : Theme.faintInk)
                            Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                            Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                        }
                        Text {
                            objectName: "tabLabel" + tabItem.index
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tabItem.modelData.label
                            textFormat: Text.PlainText
                            // 10 regular, 10.5 semi-bold when selected: a pixel size is
                            // whole, so the half pixel is a scale of the label.
                            font.pixelSize: 10
                            scale: tabItem.selected ? 1.05 : 1.0
                            font.weight: tabItem.selected ? Font.DemiBold : Font.Normal
                            color: tabItem.selected ? page.accent : (page.dark ? "#8A8D9B" : Theme.faintInk)
                            Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                            Behavior on font.weight { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                            Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutCubic } }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.controller.selectTab(tabItem.index)
                    }
                }
            }
        }
    }
}
