import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Sources

// The endpoint's answer: its message as the title, the subscription's
// address, "返回" and "复制到剪切板".
Rectangle {
    id: dialog
    objectName: "publishResultDialog"
    property int routeId: -1
    property var routeArgs: ({})
    implicitWidth: Math.min(ScreenMetrics.logicalScreenWidth * 0.85, 480)
    implicitHeight: column.implicitHeight + 40
    width: implicitWidth
    height: implicitHeight
    radius: 3
    color: Theme.isDark ? "#2C2D35" : "#FFFFFF"

    DialogScrim {}

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16
        Text {
            objectName: "publishResultTitle"
            Layout.fillWidth: true
            text: dialog.routeArgs.msg || ""
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "publishResultUrl"
            Layout.fillWidth: true
            text: dialog.routeArgs.url || ""
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: 14
            wrapMode: Text.WrapAnywhere
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            GradientButton {
                objectName: "resultBackButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                outlined: true
                implicitHeight: 44
                text: "返回"
                onClicked: Dialogs.answer(dialog.routeId, "返回")
            }
            GradientButton {
                objectName: "resultCopyButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 44
                text: "复制到剪切板"
                onClicked: Dialogs.answer(dialog.routeId, "复制到剪切板")
            }
        }
    }
}
