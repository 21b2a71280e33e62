import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Sources

// The source hub: subscriptions, local sources and parse interfaces on three
// tabs. Opened as a dialog over the welcome page at first run (it then fills
// the window) or pushed from the Mine tab. The controllers of its tabs live
// in its route's scope and leave with it.
RoutePage {
    id: page
    objectName: "sourceManagementPage"
    readonly property bool firstRun: routeArgs.firstRun === true
    readonly property real barHeight: 52
    readonly property real headerHeight: barHeight + 48
    property var subscriptions: null
    property var localSources: null
    property var parseInterfaces: null

    // A dialog route sizes itself by the implicit size: fill the window.
    implicitWidth: Window.window ? Window.window.width : 390
    implicitHeight: Window.window ? Window.window.height : 844

    Component.onCompleted: {
        subscriptions = Controllers.ensure("SubscriptionListController", routeId)
        localSources = Controllers.ensure("LocalSourcesController", routeId)
        parseInterfaces = Controllers.ensure("ParseInterfaceListController", routeId)
    }

    background: Rectangle { color: Theme.isDark ? "#0B0C10" : "#F2F3F7" }

    SwipeView {
        id: tabPages
        objectName: "hubSwipe"
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        onCurrentIndexChanged: tabs.currentIndex = currentIndex
        // A horizontal swipe changes the tab, except one that starts on a
        // card: that drag is the card's swipe-to-delete.
        interactive: !page.pressOnCard

        SubscriptionsTab {
            id: subscriptionsTab
            firstRun: page.firstRun
            controller: page.subscriptions
            topInset: page.headerHeight
        }
        LocalSourcesTab {
            id: localTab
            firstRun: page.firstRun
            controller: page.localSources
            topInset: page.headerHeight
        }
        ParseInterfacesTab {
            id: parsingTab
            controller: page.parseInterfaces
            topInset: page.headerHeight
        }
    }

    // Where each press starts, seen without taking it from what lies
    // beneath: on a card, the swipe view keeps out of the drag.
    property bool pressOnCard: false
    function cardAt(point) {
        let item = tabPages.currentItem
        let p = item ? item.mapFromItem(page, point.x, point.y) : null
        while (item) {
            if (typeof item.answerDelete === "function")
                return true
            const child = item.childAt(p.x, p.y)
            if (!child)
                return false
            p = item.mapToItem(child, p.x, p.y)
            item = child
        }
        return false
    }
    // On the page itself: a passive handler of an ancestor sees the press
    // after the card or the list beneath the finger has taken it.
    PointHandler {
        objectName: "hubPressWatch"
        onActiveChanged: if (active) page.pressOnCard = page.cardAt(point.pressPosition)
    }

    // The header floats over the tab pages: blurred content behind a
    // translucent colour that also stands alone where shaders draw nothing.
    Item {
        id: headerBar
        width: parent.width
        height: page.headerHeight
        ShaderEffectSource {
            id: behind
            anchors.fill: parent
            sourceItem: tabPages
            sourceRect: Qt.rect(0, 0, headerBar.width, headerBar.height)
            visible: false
        }
        FastBlur {
            anchors.fill: parent
            source: behind
            radius: 40
        }
        Rectangle { anchors.fill: parent; color: Theme.bar }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }

        Item {
            id: bar
            width: parent.width
            height: page.barHeight
            ToolButton {
                objectName: "hubBackButton"
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                contentItem: Text {
                    text: "‹"
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 30
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: Router.remove(page.routeId)
            }
            Text {
                objectName: "hubTitle"
                anchors.centerIn: parent
                text: "本地源管理"
                textFormat: Text.PlainText
                color: Theme.ink
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }

        TabBar {
            id: tabs
            objectName: "hubTabs"
            anchors.top: bar.bottom
            width: parent.width
            height: 48
            background: Item {}
            Repeater {
                model: ["订阅管理", "本地源管理", "解析管理"]
                TabButton {
                    id: tabButton
                    required property string modelData
                    required property int index
                    objectName: "hubTab" + index
                    height: 48
                    text: modelData
                    background: Item {
                        Rectangle {
                            visible: tabButton.checked
                            anchors.bottom: parent.bottom
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            height: 2
                            radius: 1
                            color: Theme.accent
                        }
                    }
                    contentItem: Text {
                        text: tabButton.text
                        textFormat: Text.PlainText
                        color: tabButton.checked ? Theme.accent : Theme.softInk
                        font.pixelSize: 15
                        font.weight: tabButton.checked ? Font.DemiBold : Font.Normal
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
}
