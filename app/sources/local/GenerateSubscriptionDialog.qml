import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Sources

// "生成订阅": publishes the local sources as one subscription. The name and
// e-mail live in the local-sources controller; the fields open empty.
FormDialog {
    id: dialog
    objectName: "generateSubscriptionDialog"
    title: "生成订阅"
    readonly property var controller: Controllers.find("LocalSourcesController")

    FormField {
        objectName: "publishName"
        label: "订阅名称"
        hint: "起一个订阅名字吧"
        onEdited: text => { if (dialog.controller) dialog.controller.publishName = text }
    }
    FormField {
        objectName: "publishEmail"
        label: "邮箱"
        hint: "请输入你的邮箱"
        onEdited: text => { if (dialog.controller) dialog.controller.publishEmail = text }
    }
    GradientButton {
        objectName: "publishButton"
        Layout.fillWidth: true
        enabled: true
        text: dialog.controller && dialog.controller.publishing ? "正在生成…" : "生成订阅"
        onClicked: if (dialog.controller) dialog.controller.publish()
    }
}
