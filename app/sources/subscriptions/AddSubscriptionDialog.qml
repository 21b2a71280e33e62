import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Sources

// "添加订阅": the document's address, checked and imported.
FormDialog {
    id: dialog
    objectName: "addSubscriptionDialog"
    title: "添加订阅"
    readonly property bool firstRun: routeArgs.firstRun === true
    property var controller: null
    Component.onCompleted: {
        controller = Controllers.ensure("AddSubscriptionController", routeId)
        controller.routeId = routeId
    }

    FormField {
        objectName: "subscriptionAddress"
        label: "订阅地址"
        hint: "请输入订阅地址"
        glyph: "⌁"
        onEdited: text => dialog.controller.address = text
    }
    LinkRow {
        objectName: "subscriptionGroupLink"
        text: "点击加入订阅交流群"
        onActivated: dialog.controller.openGroupLink()
    }
    GradientButton {
        objectName: "addSubscriptionSubmit"
        Layout.fillWidth: true
        enabled: !(dialog.controller && dialog.controller.importing)
        text: dialog.controller && dialog.controller.importing ? "正在导入…" : "添加订阅"
        onClicked: dialog.controller.validateSubscriptionAddress(dialog.firstRun)
    }
}
