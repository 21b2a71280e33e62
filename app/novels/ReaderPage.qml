import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Novels

// The novel reader: a page view over the reader's global page indices, kept
// as a small window of rows around the current page and re-based as the
// reader moves; tap zones and keys turn pages; the middle opens the menu.
Rectangle {
    id: page
    objectName: "readerPage"
    // Route arguments: bookId, and chapterName (absent: the last-read chapter).
    property var routeArgs: ({})
    property real bookId: routeArgs && routeArgs.bookId !== undefined ? routeArgs.bookId : -1
    property string chapterName: routeArgs && routeArgs.chapterName ? routeArgs.chapterName : ""
    property bool menuShown: false
    property string chapterTitle: ""
    color: Qt.rgba(0.96, 0.96, 0.96, 1)
    focus: true

    ReaderController {
        id: reader
        objectName: "readerController"
        bookId: page.bookId
        chapterName: page.chapterName
        onMoveRequested: (index, animated) => pager.moveTo(index)
        Component.onCompleted: { applyOrientation(); begin() }
        Component.onDestruction: releaseOrientation()
    }

    Connections {
        target: ReaderCommandBus
        function onChapterChanged(name, id) { page.chapterTitle = name }
    }

    Item {
        id: pageArea
        objectName: "readerPageArea"
        anchors.fill: parent
        onWidthChanged: reader.setPageAreaSize(width, height)
        onHeightChanged: reader.setPageAreaSize(width, height)
        Component.onCompleted: reader.setPageAreaSize(width, height)

        Text {
            objectName: "readerStatus"
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: reader.statusText.length > 0 ? reader.statusText : "(●'◡'●)\n加载中..."
            color: Theme.softInk
        }

        ListView {
            id: pager
            objectName: "readerPager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 300
            clip: true
            // The global index of every row: a few around the current page.
            property real current: 1000000000
            property var rows: []
            model: rows

            function reachable(i) { return reader.reachable(i) }
            function rebuildWindow() {
                var list = [current]
                for (var i = 1; i <= 2 && reachable(current - i); ++i) list.unshift(current - i)
                for (var j = 1; j <= 2 && reachable(current + j); ++j) list.push(current + j)
                if (!reader.reachable(current)) list = []
                rows = list
                positionViewAtIndex(rows.indexOf(current), ListView.Beginning)
                currentIndex = rows.indexOf(current)
            }
            function moveTo(index) { current = index; rebuildWindow() }
            onMovementEnded: {
                if (currentIndex >= 0 && currentIndex < rows.length && rows[currentIndex] !== current) {
                    current = rows[currentIndex]
                    reader.viewIndexChanged(current)
                    rebuildWindow()
                }
            }
            Connections {
                target: reader
                function onPagesChanged() { pager.rebuildWindow() }
            }

            delegate: Item {
                width: pager.width
                height: pager.height
                required property var modelData
                readonly property var info: { reader.revision; return reader.entryInfo(modelData) }
                ReaderPageItem {
                    anchors.fill: parent
                    globalIndex: modelData
                    firstPageIndex: reader.firstPageIndex
                    revision: reader.revision
                }
                Column {
                    visible: info.present && info.kind === 12
                    anchors.centerIn: parent
                    width: parent.width - 60
                    spacing: 20
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 12
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: "加载失败/(ㄒoㄒ)/~~\n" + (info.errorText || "")
                        color: Theme.ink
                    }
                    Button {
                        objectName: "readerRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "重新加载"
                        onClicked: ReaderCommandBus.sendReload(info.startIndex)
                    }
                }
            }
        }

        // Tap zones: a third each for the previous page, the menu and the next page.
        Row {
            anchors.fill: parent
            MouseArea { width: parent.width / 3; height: parent.height; onClicked: ReaderCommandBus.sendPreviousPage() }
            MouseArea { width: parent.width / 3; height: parent.height; onClicked: page.menuShown = !page.menuShown }
            MouseArea { width: parent.width / 3; height: parent.height; onClicked: ReaderCommandBus.sendNextPage() }
        }
    }

    Keys.onLeftPressed: ReaderCommandBus.sendPreviousPage()
    Keys.onRightPressed: ReaderCommandBus.sendNextPage()

    Rectangle {
        objectName: "readerTopBar"
        visible: page.menuShown
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: Theme.bar
        Text {
            anchors.centerIn: parent
            width: parent.width - 120
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: page.chapterTitle
            color: Theme.ink
            font.pixelSize: 17
        }
    }
    Rectangle {
        objectName: "readerBottomBar"
        visible: page.menuShown
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 64
        color: Theme.bar
        Row {
            anchors.centerIn: parent
            spacing: 24
            Button { text: "上一章"; onClicked: ReaderCommandBus.sendPreviousChapter() }
            Button { objectName: "readerTocButton"; text: "目录"; onClicked: page.openChapterList() }
            Button { text: "刷新"; onClicked: ReaderCommandBus.sendReload(-1) }
            Button { text: "下一章"; onClicked: ReaderCommandBus.sendNextChapter() }
        }
    }

    function openChapterList() {
        page.menuShown = false
        reader.fillChapterList(chapterModel)
        drawer.open()
        Qt.callLater(function() {
            if (chapterModel.readingRow >= 0)
                chapterList.contentY = chapterModel.readingRow * (52 + 4)
        })
    }

    ChapterListModel { id: chapterModel }

    // The chapter list: the chapter being read marked "阅读中" and scrolled to.
    Drawer {
        id: drawer
        objectName: "chapterDrawer"
        edge: Qt.LeftEdge
        width: Math.min(page.width * 0.82, 420)
        height: page.height
        background: Rectangle { color: Theme.page }
        ListView {
            id: chapterList
            objectName: "chapterList"
            anchors.fill: parent
            anchors.topMargin: 8
            clip: true
            spacing: 4
            model: chapterModel
            ScrollBar.vertical: ScrollBar { interactive: true; policy: ScrollBar.AsNeeded }
            delegate: Rectangle {
                required property int index
                required property string name
                required property bool reading
                required property bool stored
                width: chapterList.width
                height: 52
                color: reading ? Theme.accentSoft : Theme.card
                Text {
                    anchors { left: parent.left; leftMargin: 16; right: mark.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    color: reading ? Theme.accent : Theme.ink
                    font.pixelSize: 15
                }
                Text {
                    id: mark
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    text: reading ? "阅读中" : (stored ? "✓" : "")
                    color: reading ? Theme.accent : Theme.faintInk
                    font.pixelSize: 12
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: { reader.openChapter(index); drawer.close() }
                }
            }
        }
    }
}
