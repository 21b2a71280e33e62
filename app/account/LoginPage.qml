import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Account

// "/login": one button logs in or registers; the first login on a device
// draws the ad-free lottery.
RoutePage {
    id: page
    objectName: "loginPage"
    property var controller: null
    property bool passwordVisible: false
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property real cardWidth: !wide ? 350 : (ScreenMetrics.isLandscape ? 500 : 450)

    Component.onCompleted: {
        Controllers.ensure("AccountController", 0)
        controller = Controllers.ensure("LoginController", routeId)
        PageObservers.add(page)
    }
    Component.onDestruction: PageObservers.remove(page)
    // Laid out by bindings on the screen metrics: nothing more to redo.
    function rebuildPage() {}

    background: Rectangle { color: Theme.page }
    header: AccountTopBar { title: "登录" }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: Math.min(page.cardWidth, page.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 16

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: page.wide ? 96 : 80; height: width; radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.gradientStart }
                    GradientStop { position: 1; color: Theme.gradientEnd }
                }
                Text { anchors.centerIn: parent; text: "👤"; font.pixelSize: parent.width * 0.45; textFormat: Text.PlainText }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "欢迎回来"; textFormat: Text.PlainText
                color: Theme.ink; font.pixelSize: page.wide ? 30 : 26; font.weight: Font.Bold
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "登录你的账号继续使用"; textFormat: Text.PlainText
                color: Theme.softInk; font.pixelSize: page.wide ? 17 : 15
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: form.implicitHeight + 40
                radius: 20
                color: Theme.card
                border.color: Theme.cardBorder
                ColumnLayout {
                    id: form
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                    spacing: 14
                    TextField {
                        id: nameField
                        objectName: "loginUserName"
                        Layout.fillWidth: true
                        placeholderText: "用户名"
                        placeholderTextColor: Theme.faintInk
                        font.pixelSize: page.wide ? 17 : 15
                        color: Theme.ink
                        leftPadding: 14
                        background: Rectangle { radius: 12; color: Theme.chip }
                    }
                    TextField {
                        id: passwordField
                        objectName: "loginPassword"
                        Layout.fillWidth: true
                        placeholderText: "密码"
                        placeholderTextColor: Theme.faintInk
                        echoMode: page.passwordVisible ? TextInput.Normal : TextInput.Password
                        passwordCharacter: "•"
                        font.pixelSize: page.wide ? 17 : 15
                        color: Theme.ink
                        leftPadding: 14
                        rightPadding: 44
                        background: Rectangle { radius: 12; color: Theme.chip }
                        ToolButton {
                            objectName: "loginEye"
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            contentItem: Text {
                                text: page.passwordVisible ? "🙈" : "👁"
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: page.passwordVisible = !page.passwordVisible
                        }
                    }
                    GradientButton {
                        objectName: "loginButton"
                        Layout.fillWidth: true
                        implicitHeight: page.wide ? 52 : 48
                        label: "登录 / 注册"
                        onClicked: page.controller.logIn(nameField.text, passwordField.text)
                    }
                    Text {
                        objectName: "loginInviter"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "上级用户：" + (page.controller ? page.controller.inviterName : "没有上级用户")
                        textFormat: Text.PlainText
                        color: Theme.faintInk
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: banner.implicitHeight + 28
                radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.isDark ? "#5A3A12" : "#FFF3E0" }
                    GradientStop { position: 1; color: Theme.isDark ? "#5A1F2E" : "#FFE4EC" }
                }
                Column {
                    id: banner
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                    spacing: 4
                    Text { text: "🎁 新人福利"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: page.wide ? 18 : 16; font.weight: Font.Bold }
                    Text { width: parent.width; wrapMode: Text.Wrap; text: "首次登录可抽奖，最高30天免广特权"; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: page.wide ? 15 : 13 }
                }
            }
        }
    }
}
