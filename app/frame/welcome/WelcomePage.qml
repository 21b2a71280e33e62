import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// "/lanjie": the usage agreement and the way to the first source. Without
// network it shows a warning whose button closes the application.
RoutePage {
    id: page
    objectName: "welcomePage"
    property var controller: null
    readonly property bool dark: Theme.isDark
    readonly property color ink: dark ? "#F1F2F6" : "#1A1B22"
    readonly property color softInk: dark ? "#A7AAB8" : "#5E6170"
    readonly property color accent: dark ? "#6EA8FF" : "#3D8BFF"

    Component.onCompleted: controller = Controllers.ensure("WelcomeController", routeId)

    background: Rectangle { color: page.dark ? "#111218" : "#F6F7FB" }

    header: ToolBar {
        background: Rectangle { color: page.dark ? "#171821" : "#FFFFFF" }
        height: 52
        Label {
            objectName: "welcomeTitle"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: page.controller ? page.controller.pageTitle : "云笺-网站和api接口的爬虫工具"
            textFormat: Text.PlainText
            color: page.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }

    // Normal view.
    Flickable {
        id: normal
        objectName: "welcomeNormal"
        visible: !(page.controller && page.controller.noNetwork)
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(page.width - 48, 520)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(32, (normal.height - implicitHeight) / 2 - 20)
            spacing: 22

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 76; height: 76; radius: 22
                gradient: Gradient {
                    GradientStop { position: 0; color: "#5B6CFF" }
                    GradientStop { position: 1; color: "#3D8BFF" }
                }
                Text {
                    anchors.centerIn: parent
                    text: "笺"
                    color: "white"
                    font.pixelSize: 40
                    font.bold: true
                    textFormat: Text.PlainText
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "欢迎使用云笺"
                textFormat: Text.PlainText
                color: page.ink
                font.pixelSize: 30
                font.weight: Font.Bold
            }
            Rectangle {
                width: parent.width
                height: agreement.implicitHeight + 36
                radius: 18
                color: page.dark ? "#1B1C26" : "#FFFFFF"
                border.color: page.dark ? "#262836" : "#E9EAF0"
                Text {
                    id: agreement
                    objectName: "agreementText"
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineHeight: 1.5
                    textFormat: Text.PlainText
                    color: page.softInk
                    font.pixelSize: 15
                    text: "请仔细阅读使用协议: 云笺app是一款根据订阅(规则)抓取网页数据的工具，请您在合法范围内制作订阅(规则)，订阅的内容跟云笺无关，云笺只是一款爬虫，如您的订阅(规则)未取得所有者授权，请在测试后24小时内删除"
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "不同意协议，请勿使用和制作订阅(规则)"
                color: page.dark ? "#FF8A80" : "#E5484D"
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Rectangle {
                objectName: "addSourceButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(ScreenMetrics.logicalScreenWidth / 3, label.implicitWidth + 28)
                height: 40
                radius: 20
                color: page.accent
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: "添加订阅/本地源"
                    color: Theme.onFill(page.accent)
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: if (page.controller) page.controller.openSourceHub()
                }
            }
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: page.controller ? page.controller.checking : false
                visible: running
                width: 28; height: 28
            }
        }
    }

    // No-network view.
    Column {
        objectName: "welcomeNoNetwork"
        visible: page.controller ? page.controller.noNetwork : false
        width: Math.min(page.width - 48, 520)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 48
        spacing: 26
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.5
            textFormat: Text.PlainText
            color: page.ink
            font.pixelSize: 17
            text: "🏄🏄🏄没有网络怎么干活呀朋友，检查下网络状态或设置里把我的小权限是不是给关了!!"
        }
        Rectangle {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160; height: 44; radius: 22
            color: page.accent
            Text {
                anchors.centerIn: parent
                text: "重试打开"
                color: Theme.onFill(page.accent)
                font.pixelSize: 15
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: if (page.controller) page.controller.quitApplication()
            }
        }
    }
}
