import QtQuick
import QtQuick.Layouts
import Yunjian.Frame

// "抽奖成功": the days drawn at the first login.
Item {
    id: dialog
    objectName: "lotteryResultDialog"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property int days: routeArgs && routeArgs.days ? routeArgs.days : 0
    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight

    RewardDialogCard {
        id: card
        routeId: dialog.routeId
        icon: "🎊"
        title: "抽奖成功"
        action: "开始体验"
        CentredLine { text: "恭喜！"; font.pixelSize: 20; font.weight: Font.Bold; color: Theme.warning }
        CentredLine { objectName: "lotteryDaysText"; text: "您抽中了 " + dialog.days + " 天免广特权"; font.pixelSize: 17 }
        CentredLine { text: "现在开始享受无广告的视频体验吧！"; color: Theme.softInk; font.pixelSize: 14 }
    }
}
