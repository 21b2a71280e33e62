import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Novels

// The section's "download" route: "下载队列" and the queue list.
Page {
    objectName: "chapterCacheQueuePage"
    property int routeId: -1
    property var routeArgs: ({})
    background: Rectangle { color: Theme.page }
    Text {
        id: titleText
        anchors { left: parent.left; top: parent.top; margins: 16 }
        text: "下载队列"
        textFormat: Text.PlainText
        color: Theme.ink
        font.pixelSize: 20
        font.weight: Font.Bold
    }
    Rectangle { id: divider; anchors { left: parent.left; right: parent.right; top: titleText.bottom; topMargin: 12 } height: 0.5; color: Theme.divider }
    ChapterCacheQueueList { anchors { left: parent.left; right: parent.right; top: divider.bottom; bottom: parent.bottom } }
}
