import QtQuick
import Yunjian.Frame
import Yunjian.Novels

// The chapter-cache queue: the current book's pending count with a close
// button that cancels, or "没有下载任务...".
Item {
    id: list
    objectName: "chapterCacheQueueList"
    width: parent ? parent.width : 390
    implicitHeight: 56

    ChapterCacheQueueView { id: queue; objectName: "chapterCacheQueueView" }

    Item {
        visible: queue.hasPending
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        NovelIcon { id: glyph; kind: "download"; color: Theme.accent; width: 18; height: 18; anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter } }
        Text {
            objectName: "queueLine"
            anchors { left: glyph.right; leftMargin: 10; right: closeButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: queue.lineText
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 14
            elide: Text.ElideRight
        }
        Rectangle {
            id: closeButton
            objectName: "queueCancelButton"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            width: 30; height: 30; radius: 15
            color: Theme.chip
            NovelIcon { anchors.centerIn: parent; kind: "close"; color: Theme.softInk; width: 12; height: 12 }
            MouseArea { anchors.fill: parent; onClicked: queue.cancel() }
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 0.5; color: Theme.divider }
    }
    Text {
        objectName: "queueEmpty"
        visible: !queue.hasPending
        anchors.centerIn: parent
        text: "没有下载任务..."
        textFormat: Text.PlainText
        color: Theme.faintInk
        font.pixelSize: 14
    }
}
