import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Catalogue

// "首页": a top bar over the list of banner carousel, then the home content
// (continue card, shortcuts, four hot lists) or the error view.
RoutePage {
    id: page
    objectName: "homePage"

    property var banner: null
    property var home: null
    // Chosen only when the banner controller publishes "homeerror".
    property bool showError: false
    property string errorText: "网络连接失败"

    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property bool landscape: ScreenMetrics.isLandscape
    readonly property real screenW: width
    readonly property real screenH: ScreenMetrics.logicalScreenHeight > 0 ? ScreenMetrics.logicalScreenHeight : height
    readonly property int hotColumns: wide ? (landscape ? 6 : 5) : 3
    readonly property real carouselHeight: wide ? screenH / (landscape ? 2.8 : 4.5) : screenH / 5
    // The top bar's content sits below the top safe-area inset.
    readonly property real barHeight: 60 + ScreenMetrics.safeTop

    Component.onCompleted: {
        // The banner controller first: its start needs no home controller.
        banner = Controllers.ensure("HomeBannerController", routeId)
        home = Controllers.ensure("HomeController", routeId)
        page.showError = banner ? banner.homeFailed() : false
    }

    Connections {
        target: page.banner
        function onUpdate(ids) {
            if (ids.indexOf("homeerror") < 0)
                return
            page.showError = page.banner.homeFailed()
            page.errorText = page.banner.homeErrorText()
        }
    }

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.gradientStart }
            GradientStop { position: 0.35; color: Theme.page }
            GradientStop { position: 1; color: Theme.page }
        }
    }

    Flickable {
        id: list
        objectName: "homeList"
        anchors.fill: parent
        contentHeight: column.height + 24
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -70 && page.banner) page.banner.refreshHome()

        Column {
            id: column
            width: list.width
            spacing: 12

            Item { width: 1; height: page.barHeight }

            // Carousel, or its placeholder.
            Item {
                width: parent.width
                height: page.carouselHeight + 36
                Rectangle {
                    objectName: "noBanner"
                    visible: !page.banner || page.banner.banners.length === 0
                    x: 12; width: parent.width - 24; height: page.carouselHeight
                    radius: 14
                    color: Theme.card
                    border.color: Theme.cardBorder
                    Text {
                        anchors.centerIn: parent
                        text: "暂无轮播图"
                        textFormat: Text.PlainText
                        color: Theme.faintInk
                        font.pixelSize: 15
                    }
                }
                BannerCarousel {
                    objectName: "bannerCarousel"
                    visible: page.banner && page.banner.banners.length > 0
                    width: parent.width; height: page.carouselHeight
                    controller: page.banner
                }
                Row {
                    visible: page.banner && page.banner.banners.length > 0
                    x: 14; y: page.carouselHeight + 10
                    width: parent.width - 28
                    spacing: 8
                    Rectangle { width: 4; height: 16; radius: 2; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        width: parent.width - 40
                        elide: Text.ElideRight
                        text: {
                            if (!page.banner || page.banner.banners.length === 0) return ""
                            const b = page.banner.banners[Math.min(page.banner.bannerIndex, page.banner.banners.length - 1)]
                            return b && b.vod_title !== undefined && b.vod_title !== null ? String(b.vod_title) : ""
                        }
                        textFormat: Text.PlainText
                        color: Theme.ink
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text { text: "›"; color: Theme.faintInk; font.pixelSize: 18 }
                }
            }

            Loader {
                width: parent.width
                sourceComponent: page.showError ? errorView : contentView
            }
        }
    }

    // The pull-to-refresh cue, over the list and under the top bar: it comes
    // out from under the bar with the pull, in the gap the pull opens above
    // the content, and stops 40 below the list's top edge.
    Text {
        objectName: "homePullCue"
        readonly property real pull: Math.max(0, -list.contentY)
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.barHeight + Math.min(pull, 40 + height) - height
        visible: pull > 10
        text: pull > 70 ? "松开刷新" : "下拉刷新"
        textFormat: Text.PlainText
        color: Theme.softInk
        font.pixelSize: 12
    }

    Component {
        id: errorView
        Item {
            objectName: "homeErrorView"
            width: page.width
            height: 260
            Rectangle {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420); height: 220
                radius: 18
                color: Theme.card
                border.color: Theme.cardBorder
                Column {
                    anchors.centerIn: parent
                    spacing: 12
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56; height: 56; radius: 28
                        color: Theme.accentSoft
                        Text { anchors.centerIn: parent; text: "!"; color: Theme.danger; font.pixelSize: 28; font.bold: true }
                    }
                    Text {
                        objectName: "homeErrorText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: page.errorText
                        textFormat: Text.PlainText
                        color: Theme.ink
                        font.pixelSize: 16
                    }
                    Button {
                        objectName: "homeRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "重试"
                        onClicked: page.banner.retryHome()
                    }
                }
            }
        }
    }

    Component {
        id: contentView
        Column {
            objectName: "homeContent"
            width: page.width
            spacing: 14
            // Later: on the first show this runs before the page has
            // registered its controllers.
            Component.onCompleted: Qt.callLater(function() { if (page.banner) page.banner.homeContentBuilt() })
            Connections {
                target: ScreenMetrics
                function onMetricsChanged() { if (page.banner) page.banner.homeContentBuilt() }
            }
            Connections {
                target: Theme
                function onIsDarkChanged() { if (page.banner) page.banner.homeContentBuilt() }
            }

            // Continue watching.
            Rectangle {
                objectName: "continueCard"
                visible: page.banner && page.banner.recentHistory.length > 0
                x: 12; width: parent.width - 24; height: visible ? 68 : 0
                radius: 16
                color: Theme.card
                border.color: Theme.cardBorder
                MouseArea {
                    objectName: "continueOpen"
                    anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: arrowArea.left }
                    onClicked: Router.push("/kan", page.banner.continueArgs())
                }
                Rectangle {
                    id: playTile
                    x: 12; anchors.verticalCenter: parent.verticalCenter
                    width: 44; height: 44; radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.gradientStart }
                        GradientStop { position: 1; color: Theme.gradientEnd }
                    }
                    Text { anchors.centerIn: parent; text: "▶"; color: Theme.onAccent; font.pixelSize: 18 }
                }
                Column {
                    anchors { left: playTile.right; leftMargin: 12; right: arrowArea.left; verticalCenter: parent.verticalCenter }
                    spacing: 3
                    Text { text: "继续播放"; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 12 }
                    Text {
                        objectName: "continueLabel"
                        width: parent.width
                        elide: Text.ElideRight
                        text: page.banner && page.banner.recentHistory.length > 0 ? page.banner.continueLabel() : ""
                        textFormat: Text.PlainText
                        color: Theme.ink
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea {
                    id: arrowArea
                    objectName: "continueHistory"
                    anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                    width: 52
                    onClicked: Router.pushPage("qrc:/Yunjian/Catalogue/WatchHistoryPage.qml", {})
                    Text { anchors.centerIn: parent; text: "›"; color: Theme.faintInk; font.pixelSize: 26 }
                }
            }

            // Shortcuts: the first eight, four per row.
            Flow {
                objectName: "shortcutGrid"
                visible: page.home && page.home.shortcuts.length > 0
                x: 12; width: parent.width - 24
                spacing: 8
                Repeater {
                    model: page.home ? page.home.shortcuts : []
                    Rectangle {
                        objectName: "shortcutTile"
                        required property var modelData
                        required property int index
                        // Deep enough in the light theme for the white text on them.
                        readonly property var palette: Theme.isDark ? ["#3D8BFF", "#7C5CFF", "#FF7A59", "#20B486", "#F5A623", "#E5487D"]
                                                                    : ["#3375D6", "#7859F7", "#BA5941", "#188563", "#9F6C17", "#CE4170"]
                        width: (page.screenW - 48) / 4; height: 50
                        radius: 12
                        color: palette[index % 6]
                        Text {
                            anchors { fill: parent; margins: 6 }
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: modelData.icontext !== undefined && modelData.icontext !== null ? String(modelData.icontext) : ""
                            textFormat: Text.PlainText
                            color: Theme.onFill(parent.color)
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                const url = modelData.iconurl ? String(modelData.iconurl) : ""
                                if (url.length > 0)
                                    Router.pushPage("qrc:/Yunjian/Frame/web/InAppWebPage.qml",
                                                    { url: url, title: modelData.icontext ? String(modelData.icontext) : "" })
                            }
                        }
                    }
                }
            }

            HotListSection { title: "热播剧"; items: page.home ? page.home.hotDramas : []; columns: page.hotColumns; screenWidth: page.screenW }
            HotListSection { title: "热播电影"; items: page.home ? page.home.hotMovies : []; columns: page.hotColumns; screenWidth: page.screenW }
            HotListSection { title: "热播动漫"; items: page.home ? page.home.hotAnimations : []; columns: page.hotColumns; screenWidth: page.screenW }
            HotListSection { title: "热播综艺"; items: page.home ? page.home.hotVarieties : []; columns: page.hotColumns; screenWidth: page.screenW }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "没有更多了"
                textFormat: Text.PlainText
                color: Theme.faintInk
                font.pixelSize: 12
                bottomPadding: 12
            }
        }
    }

    // The top bar: a tile, the search field (a button) and the menu.
    Item {
        id: topBar
        objectName: "homeTopBar"
        width: parent.width
        height: page.barHeight
        // The blur needs shaders: the software scene graph (offscreen tests)
        // shows the translucent bar alone.
        Loader {
            anchors.fill: parent
            active: GraphicsInfo.api !== GraphicsInfo.Software
            sourceComponent: Item {
                ShaderEffectSource {
                    id: backdrop
                    anchors.fill: parent
                    sourceItem: list
                    sourceRect: Qt.rect(0, 0, width, height)
                    visible: false
                }
                FastBlur { anchors.fill: parent; source: backdrop; radius: 32 }
            }
        }
        Rectangle { anchors.fill: parent; color: Theme.bar }
        Rectangle {
            id: logoTile
            x: 12; anchors.verticalCenter: parent.verticalCenter; anchors.verticalCenterOffset: ScreenMetrics.safeTop / 2
            width: 36; height: 36; radius: 10
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.gradientStart }
                GradientStop { position: 1; color: Theme.gradientEnd }
            }
            Text { anchors.centerIn: parent; text: "笺"; color: Theme.onAccent; font.pixelSize: 18; font.bold: true }
        }
        Rectangle {
            objectName: "homeSearchField"
            anchors { left: logoTile.right; leftMargin: 10; right: menuButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter
                      verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            height: 38; radius: 19
            color: Theme.chip
            border.color: Theme.cardBorder
            Row {
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                spacing: 8
                Text { text: "⌕"; color: Theme.softInk; font.pixelSize: 18; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "搜索影片、剧集..."; textFormat: Text.PlainText; color: Theme.faintInk; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
            }
            MouseArea { anchors.fill: parent; onClicked: Router.push("/sousuo", {}) }
        }
        ToolButton {
            id: menuButton
            objectName: "homeMenuButton"
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter
                      verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            text: "⋮"
            font.pixelSize: 22
            onClicked: homeMenu.open()
            Menu {
                id: homeMenu
                objectName: "homeMenu"
                y: menuButton.height
                // A tap outside only closes the menu; what lies beneath
                // does not get it.
                modal: true
                dim: false
                MenuItem {
                    objectName: "menuAnnouncement"
                    text: "查看公告"
                    onTriggered: {
                        const tabs = Controllers.find("MainTabsController")
                        if (tabs) tabs.reopenAnnouncement()
                    }
                }
                MenuItem {
                    objectName: "menuTheme"
                    text: "主题管理"
                    onTriggered: Router.pushPage("qrc:/Yunjian/Frame/theme/ThemeSettingsPage.qml", {})
                }
            }
        }
    }
}
