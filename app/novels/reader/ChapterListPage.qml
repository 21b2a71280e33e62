import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// ChapterListPage "目录": the chapters of a book's current source, the chapter
// being read marked "阅读中" and scrolled to; a tap chooses a chapter.
//
// Interface (qrc:/Yunjian/Novels/reader/ChapterListPage.qml):
//   bookId: number               the book's _id (or routeArgs.bookId)
//   currentChapterName: string   the chapter being read, "" for none
//                                (or routeArgs.currentChapterName)
//   signal chapterChosen(string name, real chapterId)   a row tapped
//   signal closeRequested()                              its close button
// Shown as a dialog (Dialogs/DialogService open with {bookId}), a tap answers
// the dialog with the chapter's name and the close button with "" (no result).
// Embedded (the reader's drawer), the host closes it on either signal.
// Every instance is a fresh state: make a new one per book and chapter.
Rectangle {
    id: root
    objectName: "chapterListPage"
    property int routeId: -1
    property var routeArgs: ({})
    property real bookId: routeArgs && routeArgs.bookId !== undefined ? routeArgs.bookId : -1
    property string currentChapterName: routeArgs && routeArgs.currentChapterName ? routeArgs.currentChapterName : ""
    signal chapterChosen(string name, real chapterId)
    signal closeRequested()

    implicitWidth: Math.min(400, ScreenMetrics.logicalScreenWidth - 80)
    implicitHeight: Math.max(200, ScreenMetrics.logicalScreenHeight - 48)
    radius: 16
    color: Theme.card
    clip: true

    readonly property color bodyColor: Theme.isDark ? "#121212" : "#F7F8FA"

    ChapterListController {
        id: ctl
        objectName: "chapterListController"
        onScrollRequested: row => list.jumpTo(row)
    }
    Component.onCompleted: {
        ctl.bookId = root.bookId
        ctl.currentChapterName = root.currentChapterName
        ctl.refresh()
    }

    function finish(name) {
        if (root.routeId >= 0)
            Dialogs.answer(root.routeId, name)
    }

    // Header: icon tile, "目录", the chapter count, close.
    Item {
        id: headerBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        Rectangle {
            id: tile
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            width: 30; height: 30; radius: 8
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.gradientStart }
                GradientStop { position: 1; color: Theme.gradientEnd }
            }
            Text { anchors.centerIn: parent; text: "☰"; color: "white"; font.pixelSize: 15 }
        }
        Text {
            id: titleText
            anchors { left: tile.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
            text: "目录"
            color: Theme.ink
            font.pixelSize: 18
            font.bold: true
        }
        Rectangle {
            objectName: "chapterCountChip"
            visible: ctl.count > 0
            anchors { left: titleText.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
            height: 22; radius: 11
            width: countText.implicitWidth + 16
            color: Theme.accentSoft
            Text { id: countText; anchors.centerIn: parent; text: ctl.count + "章"; color: Theme.accent; font.pixelSize: 12 }
        }
        RoundButton {
            id: closeButton
            objectName: "chapterListClose"
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            width: 36; height: 36
            flat: true
            contentItem: Text { text: closeButton.text; color: Theme.softInk; font.pixelSize: 15; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            text: "✕"
            ToolTip.visible: hovered
            ToolTip.text: "关闭"
            ToolTip.delay: 400
            onClicked: { root.closeRequested(); root.finish("") }
        }
    }
    Rectangle {
        id: progressBar
        objectName: "chapterListProgress"
        anchors { left: parent.left; right: parent.right; top: headerBar.bottom }
        height: ctl.loading ? 2 : 0
        Behavior on height { NumberAnimation { duration: 250 } }
        color: Theme.accent
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: progressBar.bottom; bottom: parent.bottom }
        color: root.bodyColor

        // Empty: still loading, or nothing came (a tap tries again).
        Column {
            objectName: "chapterListEmpty"
            visible: ctl.count === 0
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ctl.loading ? "⏳" : "📭"
                font.pixelSize: 34
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ctl.loading ? "正在获取目录..." : "暂无章节"
                color: Theme.softInk
                font.pixelSize: 15
            }
            Text {
                visible: !ctl.loading
                anchors.horizontalCenter: parent.horizontalCenter
                text: "请尝试换源或刷新"
                color: Theme.faintInk
                font.pixelSize: 12
            }
        }
        MouseArea {
            objectName: "chapterListRetry"
            anchors.fill: parent
            enabled: ctl.count === 0 && !ctl.loading
            onClicked: ctl.refresh()
        }

        ListView {
            id: list
            objectName: "chapterList"
            anchors.fill: parent
            anchors.margins: 8
            visible: ctl.count > 0
            clip: true
            spacing: 4
            model: ctl.model
            boundsBehavior: Flickable.StopAtBounds
            property int scrolledTo: -1
            // Row × (first row's height + 4): every row has the same height
            // (a name of two lines fits), so one measured row gives every
            // position.
            function jumpTo(row) {
                var first = itemAtIndex(0)
                var h = first ? first.height : 52
                var target = row * (h + spacing)
                contentY = originY + Math.max(0, Math.min(target, contentHeight - height))
                scrolledTo = row
            }
            ScrollBar.vertical: ScrollBar { interactive: true; policy: ScrollBar.AsNeeded; minimumSize: 0.08 }
            delegate: Rectangle {
                id: row
                required property int index
                required property string name
                required property bool reading
                required property bool stored
                width: list.width
                height: 52
                radius: 10
                color: reading ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.isDark ? 0.18 : 0.10) : Theme.card
                border.width: reading ? 1 : 0.5
                border.color: reading ? Theme.accent : Theme.cardBorder
                Item {
                    id: lead
                    anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                    width: 32; height: 28
                    Text {
                        visible: !row.reading
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: row.index + 1
                        color: Theme.faintInk
                        font.pixelSize: 11
                    }
                    Rectangle {
                        visible: row.reading
                        anchors.centerIn: parent
                        width: 24; height: 24; radius: 12
                        color: Theme.accentSoft
                        Text { anchors.centerIn: parent; text: "▶"; color: Theme.accent; font.pixelSize: 10 }
                    }
                }
                Text {
                    anchors { left: lead.right; leftMargin: 10; right: tail.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: row.name
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    color: row.reading ? Theme.accent : Theme.ink
                    font.bold: row.reading
                    font.pixelSize: 15
                }
                Row {
                    id: tail
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    Rectangle {
                        visible: row.reading
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.implicitWidth + 12; height: 20; radius: 10
                        color: Theme.accent
                        Text { id: badge; anchors.centerIn: parent; text: "阅读中"; color: Theme.onAccent; font.pixelSize: 11 }
                    }
                    Text {
                        objectName: "chapterStoredMark"
                        visible: row.stored
                        anchors.verticalCenter: parent.verticalCenter
                        text: "⬇"
                        color: Theme.success
                        font.pixelSize: 13
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        var c = ctl.chapterAt(row.index)
                        root.chapterChosen(c.name, c.chapterId)
                        root.finish(c.name)
                    }
                }
            }
        }
    }
}
