import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Catalogue
import Yunjian.Account

// The fifth main tab "我的": the account card, the recent watch history and
// the four entries (favourites, sharing, sources, downloads).
Item {
    id: page
    objectName: "minePage"
    property int routeId: -1
    property var history: null
    property var account: null
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property bool vip: account ? account.vipActive : false
    readonly property bool loggedIn: account ? account.isLoggedIn : false

    Component.onCompleted: {
        history = Controllers.ensure("WatchHistoryController", routeId)
        account = Controllers.ensure("AccountController", 0)
        PageObservers.add(page)
    }
    Component.onDestruction: PageObservers.remove(page)
    // A rebuild (window metrics, theme) reads the VIP state again, so the
    // card does not stay gold past the expiry day.
    function rebuildPage() { if (account) account.recheckVip() }

    Rectangle { anchors.fill: parent; color: Theme.page }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 16
            width: scroller.width - 32
            spacing: 16

            Item { implicitHeight: ScreenMetrics.safeTop }

            // The account card.
            Rectangle {
                id: card
                objectName: "mineAccountCard"
                readonly property string shade: page.vip ? "gold" : "blue"
                Layout.fillWidth: true
                implicitHeight: cardBody.implicitHeight + 32
                radius: 20
                gradient: Gradient {
                    GradientStop { position: 0; color: page.vip ? (Theme.isDark ? "#8A6A1F" : "#F6C453") : (Theme.isDark ? "#1E3A6B" : "#4576C2") }
                    GradientStop { position: 1; color: page.vip ? (Theme.isDark ? "#5E4510" : "#E09B2D") : (Theme.isDark ? "#142850" : "#2F6BE8") }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: Router.push(page.loggedIn ? "/share" : "/login")
                }
                ColumnLayout {
                    id: cardBody
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                    spacing: 12

                    // Logged in: badge and logout pill.
                    RowLayout {
                        visible: page.loggedIn
                        Layout.fillWidth: true
                        Item { Layout.fillWidth: true }
                        Rectangle {
                            objectName: "mineVipBadge"
                            visible: page.vip
                            implicitWidth: badgeText.implicitWidth + 20; implicitHeight: 24; radius: 12
                            color: Qt.rgba(1, 1, 1, 0.25)
                            Text { id: badgeText; anchors.centerIn: parent; text: "👑 VIP会员"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 12; font.weight: Font.Bold }
                        }
                        Item { Layout.fillWidth: true }
                        Rectangle {
                            objectName: "mineLogout"
                            implicitWidth: logoutText.implicitWidth + 20; implicitHeight: 26; radius: 13
                            color: Qt.rgba(1, 1, 1, 0.2)
                            border.color: Qt.rgba(1, 1, 1, 0.6)
                            Text { id: logoutText; anchors.centerIn: parent; text: "退出登录"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 12 }
                            MouseArea { anchors.fill: parent; onClicked: page.account.confirmLogout() }
                        }
                    }
                    RowLayout {
                        visible: page.loggedIn
                        Layout.fillWidth: true
                        spacing: 14
                        Rectangle {
                            implicitWidth: 60; implicitHeight: 60; radius: 30
                            color: page.vip ? "#FF9800" : "#2196F3"
                            border.color: "white"; border.width: 2
                            Text { anchors.centerIn: parent; text: "👤"; font.pixelSize: 28; textFormat: Text.PlainText }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            RowLayout {
                                spacing: 6
                                Text { objectName: "mineUserName"; text: MineTabViews.displayName(page.account ? page.account.userName : ""); textFormat: Text.PlainText; color: "white"; font.pixelSize: page.wide ? 24 : 20; font.weight: Font.Bold; elide: Text.ElideRight; Layout.maximumWidth: card.width - 160 }
                                Text { visible: page.vip; text: "✨"; textFormat: Text.PlainText; font.pixelSize: 16 }
                            }
                            Row {
                                spacing: 8
                                Rectangle {
                                    implicitWidth: statusText.implicitWidth + 16; implicitHeight: 24; radius: 12
                                    color: Qt.rgba(1, 1, 1, 0.22)
                                    Text { id: statusText; objectName: "mineStatusPill"; anchors.centerIn: parent; text: (page.vip ? "⭐ " : "") + MineTabViews.statusText(page.vip, page.account ? page.account.vipExpiryText : ""); textFormat: Text.PlainText; color: "white"; font.pixelSize: 12 }
                                }
                                Rectangle {
                                    implicitWidth: pointsText.implicitWidth + 16; implicitHeight: 24; radius: 12
                                    color: Qt.rgba(1, 1, 1, 0.22)
                                    Text { id: pointsText; objectName: "minePointsPill"; anchors.centerIn: parent; text: "积分 " + (page.account ? page.account.points : "0"); textFormat: Text.PlainText; color: "white"; font.pixelSize: 12 }
                                }
                            }
                        }
                    }
                    RowLayout {
                        visible: page.loggedIn
                        Layout.fillWidth: true
                        Repeater {
                            model: [
                                { value: page.account ? page.account.inviteeCount : "0", label: "邀请人数" },
                                { value: "5积分/人", label: "邀请奖励" },
                                { value: MineTabViews.inviterShort(page.account ? page.account.inviterText : ""), label: "上级" } ]
                            delegate: Item {
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: stat.implicitHeight
                                Column {
                                    id: stat
                                    anchors { left: parent.left; right: parent.right }
                                    spacing: 4
                                    Text { objectName: "mineStat" + index; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: modelData.value; textFormat: Text.PlainText; color: "white"; font.pixelSize: 18; font.weight: Font.Bold; elide: Text.ElideRight }
                                    Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: modelData.label; textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.8); font.pixelSize: 12 }
                                }
                            }
                        }
                    }

                    // Logged out.
                    Column {
                        objectName: "mineLoggedOut"
                        visible: !page.loggedIn
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 10
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 64; height: 64; radius: 32
                            color: Qt.rgba(1, 1, 1, 0.25)
                            Text { anchors.centerIn: parent; text: "👤"; font.pixelSize: 30; textFormat: Text.PlainText; opacity: 0.7 }
                        }
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "未登录"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 18; font.weight: Font.Bold }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 110; height: 32; radius: 16
                            color: "white"
                            Text { anchors.centerIn: parent; text: "点击登录"; textFormat: Text.PlainText; color: "#2F6BE8"; font.pixelSize: 14; font.weight: Font.Bold }
                        }
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: MineTabViews.versionText()
                        textFormat: Text.PlainText
                        color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.7) : "white"
                        font.pixelSize: 11
                    }
                }
            }

            // Recent history.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Rectangle { implicitWidth: 4; implicitHeight: 18; radius: 2; color: Theme.accent }
                Text { text: "观看记录"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 17; font.weight: Font.Bold; Layout.fillWidth: true }
                ToolButton {
                    objectName: "mineMoreHistory"
                    contentItem: Text { text: "查看更多"; textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 14 }
                    onClicked: Router.pushPage("qrc:/Yunjian/Catalogue/WatchHistoryPage.qml", {})
                }
            }
            Item {
                visible: !page.history || page.history.count === 0
                Layout.fillWidth: true
                implicitHeight: 80
                Text { anchors.centerIn: parent; text: "暂无播放记录，抓紧去追剧吧 🎉"; textFormat: Text.PlainText; color: Theme.faintInk; font.pixelSize: 14 }
            }
            ListView {
                id: strip
                objectName: "mineHistoryStrip"
                visible: page.history && page.history.count > 0
                Layout.fillWidth: true
                implicitHeight: 120
                orientation: ListView.Horizontal
                spacing: 12
                clip: true
                model: page.history ? MineTabViews.recent(page.history.records) : []
                delegate: Item {
                    required property var modelData
                    required property int index
                    objectName: "mineHistoryItem" + index
                    width: 100
                    height: strip.height
                    NetworkPoster {
                        id: cover
                        objectName: "mineHistoryPoster"
                        width: 100
                        height: 70
                        radius: 8
                        url: modelData.imgurl || ""
                    }
                    Text {
                        anchors { left: parent.left; right: parent.right; top: cover.bottom; topMargin: 6 }
                        text: MineTabViews.recordName(modelData.name)
                        textFormat: Text.PlainText
                        color: Theme.ink
                        font.pixelSize: 13
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                    MouseArea { anchors.fill: parent; onClicked: Router.push("/kan", page.history.kanArgs(index)) }
                }
            }

            // The four entries.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: [
                        { key: "favourites", icon: "⭐", label: "我的收藏" },
                        { key: "share", icon: "🎁", label: "分享免广告" },
                        { key: "sources", icon: "📚", label: "订阅管理" },
                        { key: "downloads", icon: "📥", label: "下载管理" } ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "mineTile_" + modelData.key
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: page.wide ? 96 : 84
                        radius: 16
                        color: Theme.card
                        border.color: Theme.cardBorder
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.icon; font.pixelSize: 26; textFormat: Text.PlainText }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.label; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 13 }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                switch (modelData.key) {
                                case "favourites": Router.pushPage("qrc:/Yunjian/Catalogue/FavouritesPage.qml", {}); break
                                case "share": MineTabViews.requireLoginThenShare(); break
                                case "sources": Router.pushPage("qrc:/Yunjian/Sources/SourceManagementPage.qml", { firstRun: false }); break
                                case "downloads": Router.pushPage("qrc:/Yunjian/Downloads/DownloadManagerPage.qml", {}); break
                                }
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 20 }
        }
    }
}
