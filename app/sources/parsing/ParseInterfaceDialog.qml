import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Sources

// "添加解析接口": code, main and backup address.
FormDialog {
    id: dialog
    objectName: "parseInterfaceDialog"
    title: "添加解析接口"
    property var controller: null
    Component.onCompleted: {
        controller = Controllers.ensure("AddParseInterfaceController", routeId)
        controller.routeId = routeId
    }

    FormField {
        objectName: "parseCode"
        label: "播放器编码"
        hint: "例如：qq"
        onEdited: text => dialog.controller.code = text
    }
    FormField {
        objectName: "parseMain"
        label: "主解析地址"
        hint: "网页解析请添加参数 web=true"
        onEdited: text => dialog.controller.mainUrl = text
    }
    FormField {
        objectName: "parseBackup"
        label: "备用解析地址"
        hint: "网页解析请添加参数 web=true"
        onEdited: text => dialog.controller.backupUrl = text
    }
    GradientButton {
        objectName: "addParseInterfaceSubmit"
        Layout.fillWidth: true
        text: "添加"
        onClicked: dialog.controller.validateParseInterfaceInput()
    }
}
