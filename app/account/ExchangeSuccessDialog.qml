import QtQuick
import QtQuick.Layouts
import Yunjian.Frame

// "兑换成功！": after points were exchanged for ad-free days.
Item {
    id: dialog
    objectName: "exchangeSuccessDialog"
    property int routeId: -1
    property var routeArgs: ({})
    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight

    RewardDialogCard {
        id: card
        routeId: dialog.routeId
        icon: ""
        title: ""
        action: "知道了"
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 64; height: 64; radius: 32
            color: Theme.accentSoft
            Text { anchors.centerIn: parent; text: "👑"; font.pixelSize: 30; textFormat: Text.PlainText }
        }
        CentredLine { text: "兑换成功！"; font.pixelSize: 20; font.weight: Font.Bold }
        CentredLine { text: "恭喜您获得 " + (dialog.routeArgs.days || 0) + " 天VIP特权" }
        CentredLine { objectName: "exchangeExpiryText"; text: "VIP到期时间：" + (dialog.routeArgs.expiry || ""); color: Theme.softInk; font.pixelSize: 14 }
    }
}
