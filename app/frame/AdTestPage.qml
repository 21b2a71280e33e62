import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// "/test": a top bar and the centred text "广告测试"; no actions.
RoutePage {
    objectName: "adTestPage"
    background: Rectangle { color: Theme.page }
    header: ToolBar {
        // The light style fills the bar with its primary colour.
        BackButton { ink: Theme.isDark ? Theme.ink : Theme.onAccent; anchors { left: parent.left; verticalCenter: parent.verticalCenter } }
        Label { anchors.centerIn: parent; text: "广告测试"; textFormat: Text.PlainText; font.pixelSize: 17; font.weight: Font.DemiBold }
    }
    Text {
        objectName: "adTestText"
        anchors.centerIn: parent
        text: "广告测试"
        textFormat: Text.PlainText
        color: Theme.ink
        font.pixelSize: 22
    }
}
