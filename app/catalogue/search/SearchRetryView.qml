import QtQuick
import Yunjian.Frame

// Nothing could be searched: a message and "点击重试".
Item {
    id: view
    objectName: "searchRetryView"
    property var host
    signal retry()

    Column {
        anchors.centerIn: parent
        spacing: 18
        Rectangle {
            width: 72; height: 72; radius: 36
            anchors.horizontalCenter: parent.horizontalCenter
            color: view.host.dark ? "#24252F" : "#E8EDF7"
            SearchGlyph { anchors.centerIn: parent; scale: 1.8; color: view.host.softInk }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "搜索结果无数据请重试"
            textFormat: Text.PlainText
            color: view.host.ink
            font.pixelSize: 15
        }
        Rectangle {
            objectName: "retryButton"
            width: 132; height: 40; radius: 20
            anchors.horizontalCenter: parent.horizontalCenter
            color: view.host.accent
            Text { anchors.centerIn: parent; text: "点击重试"; color: Theme.onFill(parent.color); font.pixelSize: 15 }
            MouseArea { anchors.fill: parent; onClicked: view.retry() }
        }
    }
}
