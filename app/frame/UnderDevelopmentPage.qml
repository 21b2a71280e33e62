import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// Placeholder for a screen that is not finished yet: white, with near-black
// and grey lines; on the dark theme the page's own dark colours.
RoutePage {
    id: page
    objectName: "underDevelopmentPage"
    property string featureName: ""
    background: Rectangle { color: Theme.isDark ? Theme.page : "white" }

    header: ToolBar {
        visible: page.featureName.length > 0
        Label {
            anchors.centerIn: parent
            text: page.featureName
            textFormat: Text.PlainText
            font.pixelSize: 17
        }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 12
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "此页面还在开发中，暂不展示"
            textFormat: Text.PlainText
            font.pixelSize: 18
            color: Theme.isDark ? Theme.ink : "#222222"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "This page is under development and not yet available."
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Theme.isDark ? Theme.softInk : "#767676"
        }
    }
}
