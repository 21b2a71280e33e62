import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Yunjian.Frame
import Yunjian.Novels

// 书架: the shelved books with their cover, reading state and unread count;
// tap to read, long press to delete, pull to refresh every book; while empty,
// the two steps to the first book.
Page {
    id: page
    objectName: "bookshelfPage"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property bool landscape: width > height
    background: Rectangle { color: Theme.isDark ? "#121212" : "#F2F3F7" }

    BookshelfState {
        id: shelf
        objectName: "bookshelfState"
        routeId: page.routeId
    }

    // Header: title, search and the sort menu, on frosted glass: the page
    // behind it blurred (where shaders draw: the software scene graph of
    // offscreen tests shows the translucent bar alone) under the bar colour.
    Loader {
        anchors.fill: headerBar
        active: GraphicsInfo.api !== GraphicsInfo.Software
        sourceComponent: Item {
            ShaderEffectSource {
                id: backdrop
                anchors.fill: parent
                sourceItem: page.background
                sourceRect: Qt.rect(headerBar.x, headerBar.y, headerBar.width, headerBar.height)
                visible: false
            }
            FastBlur { id: blurred; anchors.fill: parent; source: backdrop; radius: 32; visible: false }
            OpacityMask {
                anchors.fill: parent
                source: blurred
                maskSource: Rectangle { width: headerBar.width; height: headerBar.height; radius: headerBar.radius; visible: false }
            }
        }
    }
    Rectangle {
        id: headerBar
        objectName: "shelfHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        height: 58
        radius: 24
        color: Theme.bar
        border.color: Theme.cardBorder
        Row {
            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
            spacing: 10
            Rectangle {
                width: 32; height: 32; radius: 10
                color: Theme.accent
                NovelIcon { anchors.centerIn: parent; kind: "book"; color: Theme.onFill(parent.color); width: 18; height: 18 }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "青灯书屋"
                textFormat: Text.PlainText
                color: Theme.ink
                font.pixelSize: 18
                font.weight: Font.Bold
            }
        }
        Row {
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            spacing: 8
            Rectangle {
                objectName: "shelfSearchButton"
                width: 38; height: 38; radius: 19
                color: Theme.chip
                NovelIcon { anchors.centerIn: parent; kind: "search"; color: Theme.ink; width: 18; height: 18 }
                MouseArea { id: searchArea; anchors.fill: parent; onClicked: shelf.openSearchPage() }
                HoverTip { text: "搜索书籍" }
            }
            Rectangle {
                id: sortButton
                objectName: "shelfSortButton"
                width: sortRow.width + 24; height: 38; radius: 19
                color: Theme.chip
                Row {
                    id: sortRow
                    anchors.centerIn: parent
                    spacing: 4
                    NovelIcon { kind: "sort"; color: Theme.accent; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "shelfSortText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: shelf.sortModeText
                        textFormat: Text.PlainText
                        color: Theme.ink
                        font.pixelSize: 13
                    }
                }
                MouseArea { id: sortArea; anchors.fill: parent; onClicked: sortMenu.open() }
                HoverTip { text: "排序方式" }
                Menu {
                    id: sortMenu
                    objectName: "shelfSortMenu"
                    y: 44
                    MenuItem { text: "添加顺序"; onTriggered: shelf.sortMode = 0 }
                    MenuItem { text: "上次阅读"; onTriggered: shelf.sortMode = 1 }
                }
            }
        }
    }

    Rectangle {
        id: card
        anchors { left: parent.left; right: parent.right; top: headerBar.bottom; bottom: parent.bottom; margins: 10 }
        radius: 20
        color: Theme.isDark ? "#181818" : "#FAFBFD"
        clip: true

        // Pull to refresh.
        Item {
            objectName: "shelfRefreshIndicator"
            visible: shelf.refreshing || grid.contentY < -10
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 8 }
            width: 32; height: 32
            BusyIndicator { anchors.fill: parent; running: parent.visible; palette.dark: "#3D8BFF" }
        }

        GridView {
            id: grid
            objectName: "shelfList"
            visible: !shelf.empty
            anchors { fill: parent; margins: 10 }
            readonly property int columns: page.landscape ? 2 : 1
            cellWidth: width / columns
            cellHeight: 138
            model: shelf.model
            boundsBehavior: Flickable.DragOverBounds
            topMargin: shelf.refreshing ? 44 : 0
            onDragEnded: if (contentY < -70) shelf.refresh()
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: cell
                required property int index
                required property string name
                required property string author
                required property string coverUrl
                required property string lastChapter
                required property string lastReadChapter
                required property int unreadCount
                required property var bookId
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    objectName: "shelfItem"
                    anchors { fill: parent; margins: 4 }
                    radius: 16
                    color: Theme.card
                    border.color: Theme.cardBorder
                    Item {
                        id: coverBox
                        objectName: "book-cover-" + cell.bookId
                        x: 10; y: (parent.height - height) / 2
                        width: 80; height: 110
                        readonly property string cleaned: cell.coverUrl.length > 0 ? NovelCovers.clean(cell.name, cell.coverUrl) : ""
                        GeneratedCover {
                            anchors.fill: parent
                            variant: "shelf"
                            title: cell.name
                            unread: cell.unreadCount
                        }
                        NovelCoverImage {
                            id: coverImage
                            anchors.fill: parent
                            url: coverBox.cleaned
                            visible: !roundedCover.active
                        }
                        // The image inside the cover's rounded corners: a mask,
                        // where shaders draw.
                        Loader {
                            id: roundedCover
                            anchors.fill: parent
                            active: coverBox.cleaned.length > 0 && GraphicsInfo.api !== GraphicsInfo.Software
                            sourceComponent: OpacityMask {
                                source: coverImage
                                opacity: coverImage.opacity
                                maskSource: Rectangle { width: coverImage.width; height: coverImage.height; radius: 10; visible: false }
                            }
                        }
                    }
                    Column {
                        anchors { left: coverBox.right; leftMargin: 12; right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        spacing: 6
                        Row {
                            width: parent.width
                            spacing: 6
                            Text {
                                id: titleText
                                objectName: "shelfTitle"
                                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 6 : 0))
                                text: cell.name
                                textFormat: Text.PlainText
                                color: Theme.ink
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                wrapMode: Text.WrapAnywhere
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                id: badge
                                objectName: "shelfUnreadBadge"
                                visible: cell.unreadCount > 0
                                width: Math.max(20, badgeText.implicitWidth + 10); height: 18; radius: 9
                                color: Theme.accent
                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    text: cell.unreadCount
                                    textFormat: Text.PlainText
                                    color: Theme.onFill(Theme.accent)
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                }
                            }
                        }
                        ShelfLine { icon: "user"; objectName: "shelfAuthor"; text: cell.author.length > 0 ? cell.author : "未知作者"; color: Theme.softInk }
                        ShelfLine {
                            icon: "bookmark"
                            objectName: "shelfLastRead"
                            text: cell.lastReadChapter.length > 0 ? cell.lastReadChapter : "尚未开始阅读"
                            color: cell.lastReadChapter.length > 0 ? Theme.accent : Theme.faintInk
                            weight: cell.lastReadChapter.length > 0 ? Font.Medium : Font.Normal
                        }
                        ShelfLine { icon: "clock"; objectName: "shelfNewest"; text: cell.lastChapter.length > 0 ? cell.lastChapter : "暂无目录"; color: Theme.softInk }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: shelf.openBook(cell.index)
                        onPressAndHold: shelf.askRemove(cell.index)
                    }
                }
            }
        }

        // The empty shelf: two steps to the first book.
        Flickable {
            objectName: "shelfEmptyState"
            visible: shelf.empty
            anchors.fill: parent
            contentHeight: emptyColumn.height + 40
            clip: true
            Column {
                id: emptyColumn
                width: Math.min(parent.width - 40, 460)
                x: (parent.width - width) / 2
                y: 24
                spacing: 12
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 84; height: 84; radius: 42
                    color: Theme.accentSoft
                    NovelIcon { anchors.centerIn: parent; kind: "shelf"; color: Theme.accent; width: 38; height: 38; stroke: 2 }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "书架还是空的"
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "按下面两步，开始看小说"
                    textFormat: Text.PlainText
                    color: Theme.softInk
                    font.pixelSize: 14
                }
                Item { width: 1; height: 4 }
                ShelfStepCard {
                    width: parent.width
                    step: "1"
                    title: "添加书源"
                    body: "没有书源就搜不到书，先加书源"
                    primaryText: shelf.importing ? "导入中..." : "一键添加推荐源"
                    primaryName: "importRecommendedButton"
                    primaryEnabled: !shelf.importing
                    secondaryText: "手动添加"
                    onPrimary: shelf.importRecommended()
                    onSecondary: shelf.openImportPage()
                }
                ShelfStepCard {
                    width: parent.width
                    step: "2"
                    title: "搜索小说"
                    body: "书源加好后，去搜索想看的小说"
                    primaryText: "去搜索"
                    primaryName: "goSearchButton"
                    onPrimary: shelf.openSearchPage()
                }
            }
        }
    }
}
