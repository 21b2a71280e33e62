import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Sources

// "添加API源": typed in, or pasted from the clipboard.
FormDialog {
    id: dialog
    objectName: "addApiSourceDialog"
    title: "添加API源"
    readonly property bool firstRun: routeArgs.firstRun === true
    property var controller: null
    Component.onCompleted: {
        controller = Controllers.ensure("AddApiSourceController", routeId)
        controller.routeId = routeId
    }

    FormField {
        objectName: "apiName"
        label: "API名称"
        hint: "请输入API源的名称"
        onEdited: text => dialog.controller.name = text
    }
    FormField {
        objectName: "apiAddress"
        label: "API地址"
        hint: "请输入API源的URL"
        onEdited: text => dialog.controller.address = text
    }
    FormField {
        objectName: "apiUserAgent"
        label: "搜索UA"
        hint: "可不填"
        onEdited: text => dialog.controller.userAgent = text
    }
    Text {
        Layout.fillWidth: true
        text: "支持(v1.vod)(provide/vod)(xgapp.php/v[1、2、3、4、5])(api.php/app)结尾的网址"
        textFormat: Text.PlainText
        color: Theme.softInk
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    LinkRow {
        objectName: "localGroupLink"
        text: "点击加入本地交流群"
        onActivated: dialog.controller.openGroupLink()
    }
    GradientButton {
        objectName: "addApiSourceSubmit"
        Layout.fillWidth: true
        text: "添加API源"
        onClicked: dialog.controller.addApiSource(dialog.firstRun)
    }
    GradientButton {
        objectName: "importApiSourceButton"
        Layout.fillWidth: true
        outlined: true
        text: "从剪切板导入"
        onClicked: dialog.controller.importApiSourceFromClipboard(dialog.firstRun)
    }
}
