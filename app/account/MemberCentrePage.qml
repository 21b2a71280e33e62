import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Account

// "/share", "我的会员中心": the account, the points exchange, the invitees
// and the invitation poster. Shows the account as it stands (no refresh).
RoutePage {
    id: page
    objectName: "memberCentrePage"
    property var account: null
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property int columns: !wide ? 2 : (ScreenMetrics.isLandscape ? 4 : 3)
    readonly property real gap: wide ? 16 : 12
    readonly property var exchangeItems: [
        { days: 1, points: 10 }, { days: 7, points: 40 }, { days: 15, points: 70 }, { days: 30, points: 120 },
        { days: 90, points: 200 }, { days: 120, points: 300 }, { days: 180, points: 400 }, { days: 360, points: 500 } ]

    Component.onCompleted: {
        account = Controllers.ensure("AccountController", 0)
        PageObservers.add(page)
    }
    Component.onDestruction: PageObservers.remove(page)
    function rebuildPage() { if (account) account.recheckVip() }

    background: Rectangle { color: Theme.page }
    // Opaque: the column scrolls beneath it.
    header: AccountTopBar { objectName: "memberTopBar"; title: "我的会员中心"; color: Theme.card }

    Flickable {
        id: scroller
        objectName: "memberScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            // Logged in: the account; logged out: the way to the login page.
            Rectangle {
                objectName: "memberHeader"
                visible: page.account && page.account.isLoggedIn
                Layout.fillWidth: true
                implicitHeight: info.implicitHeight + 36
                radius: 20
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.isDark ? "#1E3A6B" : "#4273D4" }
                    GradientStop { position: 1; color: Theme.isDark ? "#16264A" : "#2F6BE8" }
                }
                ColumnLayout {
                    id: info
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
                    spacing: 8
                    Text { objectName: "memberUserName"; text: page.account ? page.account.userName : ""; textFormat: Text.PlainText; color: "white"; font.pixelSize: 22; font.weight: Font.Bold; elide: Text.ElideRight; maximumLineCount: 1; Layout.fillWidth: true }
                    Rectangle {
                        implicitWidth: chip.implicitWidth + 20; implicitHeight: 26; radius: 13
                        color: Qt.rgba(1, 1, 1, 0.22)
                        Text { id: chip; objectName: "memberExpiry"; anchors.centerIn: parent; text: page.account ? page.account.vipExpiryText : ""; textFormat: Text.PlainText; color: "white"; font.pixelSize: 13 }
                    }
                    Text { objectName: "memberInvitees"; text: "邀请人数：" + (page.account ? page.account.inviteeCount : "0"); textFormat: Text.PlainText; color: "white"; font.pixelSize: 14 }
                    Text { objectName: "memberInviter"; visible: text.length > 0; text: page.account ? page.account.inviterText : ""; textFormat: Text.PlainText; color: "white"; font.pixelSize: 14; elide: Text.ElideRight; maximumLineCount: 1; Layout.fillWidth: true }
                    Text { objectName: "memberPoints"; text: "积分：" + (page.account ? page.account.points : "0"); textFormat: Text.PlainText; color: "white"; font.pixelSize: 16; font.weight: Font.Bold }
                }
            }
            Rectangle {
                objectName: "memberLoginCard"
                visible: !(page.account && page.account.isLoggedIn)
                Layout.fillWidth: true
                implicitHeight: 96
                radius: 20
                color: Theme.card
                border.color: Theme.cardBorder
                Text { anchors.centerIn: parent; text: "点击登录领取免广特权"; textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 18; font.weight: Font.Bold }
                MouseArea { anchors.fill: parent; onClicked: Router.push("/login") }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: page.gap
                GradientButton {
                    objectName: "memberInviteesButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "邀请记录"
                    from: "#7E57C2"; to: "#5E35B1"
                    onClicked: page.account.openInvitees()
                }
                GradientButton {
                    objectName: "memberEarnButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "赚取积分"
                    from: Theme.isDark ? "#FFA726" : "#A16918"; to: Theme.isDark ? "#FB8C00" : "#B06200"
                    onClicked: page.account.openPoster()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: rules.implicitHeight + 28
                radius: 16
                color: Theme.card
                border.color: Theme.cardBorder
                Text {
                    id: rules
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
                    wrapMode: Text.Wrap
                    text: "积分规则：通过你的专属链接下载打开APP获得5积分，登录账号后获得10-20积分"
                    textFormat: Text.PlainText
                    color: Theme.softInk
                    font.pixelSize: 14
                }
            }

            Text { text: "积分兑换"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 18; font.weight: Font.Bold }

            Grid {
                id: grid
                objectName: "exchangeGrid"
                Layout.preferredWidth: column.width
                columns: page.columns
                spacing: page.gap
                readonly property real cardWidth: (column.width - (columns - 1) * spacing) / columns
                Repeater {
                    model: page.exchangeItems
                    delegate: Rectangle {
                        id: offer
                        required property var modelData
                        objectName: "exchangeOffer" + modelData.days
                        width: grid.cardWidth
                        height: grid.cardWidth * 0.85
                        radius: 16
                        color: Theme.card
                        border.color: Theme.cardBorder
                        Column {
                            anchors.centerIn: parent
                            spacing: 8
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: offer.modelData.days + " 天 VIP"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 18; font.weight: Font.Bold }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "需要 " + offer.modelData.points + " 积分"; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 13 }
                            GradientButton {
                                objectName: "exchangeButton" + offer.modelData.days
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 100; implicitHeight: 34; fontSize: 14
                                label: "立即兑换"
                                onClicked: page.account.exchange(offer.modelData.days, offer.modelData.points)
                            }
                        }
                    }
                }
            }
        }
    }
}
