import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// "投屏到电脑": how to watch on a computer through the operator's
// browser-player site. It only informs; nothing pairs with that site.
CastDialogFrame {
    id: pc
    objectName: "castToPcDialog"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property color ink: Theme.isDark ? "#F2F3F7" : "#1B1C22"
    readonly property color soft: Theme.isDark ? "#9EA2B2" : Theme.faintInk

    Item { width: 1; height: 18 }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        PlayerIcon { name: "cast"; size: 24; color: Theme.isDark ? Theme.accent : "#3D8BFF"; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "投屏到电脑"
            color: pc.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
    }
    Item { width: 1; height: 14 }
    Rectangle {
        x: 18
        width: parent.width - 36
        height: 58
        radius: 10
        color: Theme.isDark ? "#233556" : "#E8F1FF"
        Text {
            objectName: "pcSiteAddress"
            anchors.centerIn: parent
            width: parent.width - 20
            horizontalAlignment: Text.AlignHCenter
            text: CastActions.pcPlayerSite
            color: Theme.isDark ? Theme.accent : "#3D8BFF"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    Item { width: 1; height: 12 }
    Repeater {
        model: [
            { n: "1", title: "打开电脑浏览器", detail: "Chrome / Edge / Safari 等浏览器" },
            { n: "2", title: "访问网址", detail: CastActions.pcPlayerSite },
            { n: "3", title: "扫码或输入码", detail: "使用手机扫描二维码或输入配对码" }
        ]
        delegate: Item {
            required property var modelData
            width: pc.width
            height: 54
            Rectangle {
                id: badge
                x: 22
                anchors.verticalCenter: parent.verticalCenter
                width: 24; height: 24; radius: 12
                color: "#3D8BFF"
                Text { anchors.centerIn: parent; text: modelData.n; color: Theme.onFill(parent.color); font.pixelSize: 13; textFormat: Text.PlainText }
            }
            Column {
                anchors { left: badge.right; leftMargin: 12; right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
                spacing: 3
                Text { text: modelData.title; color: pc.ink; font.pixelSize: 15; textFormat: Text.PlainText }
                Text { width: parent.width; text: modelData.detail; color: pc.soft; font.pixelSize: 12; elide: Text.ElideRight; textFormat: Text.PlainText }
            }
        }
    }
    Item { width: 1; height: 4 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "请确保手机和电脑连接同一WiFi网络"
        color: Theme.isDark ? "#FF9800" : Theme.warning
        font.pixelSize: 12
        textFormat: Text.PlainText
    }
    Item { width: 1; height: 16 }
    Rectangle {
        objectName: "pcDialogOk"
        x: 18
        width: parent.width - 36
        height: 44
        radius: 22
        color: "#3D8BFF"
        Text { anchors.centerIn: parent; text: "知道了"; color: Theme.onFill(parent.color); font.pixelSize: 16; textFormat: Text.PlainText }
        MouseArea { anchors.fill: parent; onClicked: Dialogs.answer(pc.routeId, "知道了") }
    }
    Item { width: 1; height: 18 }
}
