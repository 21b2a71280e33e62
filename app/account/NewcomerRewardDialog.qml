import QtQuick
import QtQuick.Layouts
import Yunjian.Frame

// "新人福利": shown on the login page while the first-login lottery is due.
Item {
    id: dialog
    objectName: "newcomerRewardDialog"
    property int routeId: -1
    property var routeArgs: ({})
    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight

    RewardDialogCard {
        id: card
        routeId: dialog.routeId
        icon: "🎁"
        title: "新人福利"
        action: "知道了"
        CentredLine { text: "🎉 欢迎加入云笺APP！"; font.pixelSize: 17; font.weight: Font.Bold }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 24
            radius: 12
            color: Theme.accentSoft
            Column {
                id: box
                anchors.centerIn: parent
                spacing: 6
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "首次登录即可抽奖"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 15 }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "5 ~ 30 天免广特权"; textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 20; font.weight: Font.Bold }
            }
        }
        CentredLine { text: "✨ 观看全网视频无广告打扰 ✨"; color: Theme.softInk; font.pixelSize: 13 }
    }
}
