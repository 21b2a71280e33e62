import QtQuick
import Yunjian.Platform
import Yunjian.Frame

// "投屏帮助": why a television may not be found or may not play.
CastDialogFrame {
    id: help
    objectName: "castHelpDialog"
    property int routeId: -1
    property var routeArgs: ({})

    readonly property string helpText: "1、无法播放的情况大部分原因是电视机默认播放器不支持，可在TV应用市场安装乐播投屏解决\n\n"
        + "2、安卓搜索不到：请确认手机和TV连接的是同一个WiFi后重试\n\n"
        + "3、iOS搜索不到设备：大概率是权限问题，请前往\"设置\"→\"隐私与安全性\"→\"本地网络\"，允许当前应用"

    Item { width: 1; height: 20 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "投屏帮助"
        color: Theme.isDark ? "#F2F3F7" : "#1B1C22"
        font.pixelSize: 17
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }
    Item { width: 1; height: 14 }
    Text {
        objectName: "castHelpText"
        x: 22
        width: parent.width - 44
        text: help.helpText
        wrapMode: Text.Wrap
        lineHeight: 1.3
        color: Theme.isDark ? "#B9BCC8" : "#5A5D6B"
        font.pixelSize: 14
        textFormat: Text.PlainText
    }
    Item { width: 1; height: 18 }
    Rectangle { width: parent.width; height: 1; color: Theme.isDark ? "#2E303D" : "#ECEDF2" }
    Item {
        width: parent.width
        height: 50
        Text {
            anchors.centerIn: parent
            text: "知道了"
            color: "#3D8BFF"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        MouseArea {
            objectName: "castHelpOk"
            anchors.fill: parent
            onClicked: Dialogs.answer(help.routeId, "知道了")
        }
    }
}
