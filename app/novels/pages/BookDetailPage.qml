import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Novels

// One book inside the search page: header with the cover, title, kind tags,
// author, source ("换源"), newest chapter, first chapter ("查看目录"), intro,
// and the bar with 同步, the shelf button and 开始阅读.
Item {
    id: page
    objectName: "bookDetailPage"
    property real bookId: -1
    property bool closable: false
    signal closeRequested()
    readonly property color accentColor: Theme.isDark ? "#6EA8FF" : "#3D8BFF"

    BookDetailState { id: detail; objectName: "bookDetailState"; bookId: page.bookId }

    // No book yet.
    Column {
        visible: !detail.hasBook
        anchors.centerIn: parent
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84; height: 84; radius: 42
            color: Theme.accentSoft
            NovelIcon { anchors.centerIn: parent; kind: page.bookId < 1 ? "search" : "clock"; color: Theme.accent; width: 38; height: 38; stroke: 2 }
        }
        Text {
            objectName: "detailMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: page.bookId < 1 ? "要不你先搜索下\n(*^_^*)" : "加载中..."
            textFormat: Text.PlainText
            color: Theme.softInk
            font.pixelSize: 15
        }
    }

    Item {
        visible: detail.hasBook
        anchors.fill: parent

        Rectangle {
            id: headerBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 200 + ScreenMetrics.safeTop
            radius: 20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.isDark ? "#1A2B45" : "#3D8BFF" }
                GradientStop { position: 1; color: Theme.isDark ? "#0E1626" : "#6EA8FF" }
            }
            NovelIcon { kind: "book"; color: Qt.rgba(1, 1, 1, 0.08); width: 150; height: 150; x: parent.width - 120; y: -20; stroke: 3
                        Accessible.ignored: true } // a watermark
            Rectangle { width: 120; height: 120; radius: 60; x: -40; y: parent.height - 90; color: Qt.rgba(1, 1, 1, 0.06) }
            Item {
                id: coverBox
                objectName: "detailCover"
                width: 90; height: 120
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 20 }
                readonly property string cleaned: NovelCovers.clean(detail.name, detail.coverUrl)
                GeneratedCover {
                    anchors.fill: parent
                    variant: "detail"
                    title: detail.name
                    shadow: coverBox.cleaned.length === 0
                }
                NovelCoverImage { anchors.fill: parent; url: coverBox.cleaned }
            }
        }

        Rectangle {
            id: card
            anchors { left: parent.left; right: parent.right; top: headerBar.bottom; bottom: parent.bottom }
            color: Theme.card
            radius: 20
            Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 20; color: parent.color }

            Text {
                id: titleText
                objectName: "detailTitle"
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                horizontalAlignment: Text.AlignHCenter
                text: detail.name.length > 0 ? detail.name : "未知书名"
                textFormat: Text.PlainText
                color: Theme.ink
                font.pixelSize: 20
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Flow {
                id: tags
                objectName: "detailTags"
                anchors { left: parent.left; right: parent.right; top: titleText.bottom; topMargin: 8; leftMargin: 16; rightMargin: 16 }
                spacing: 6
                Repeater {
                    model: detail.kinds
                    Rectangle {
                        required property string modelData
                        objectName: "detailTag"
                        width: tagText.implicitWidth + 14; height: 22; radius: 11
                        color: Qt.rgba(page.accentColor.r, page.accentColor.g, page.accentColor.b, Theme.isDark ? 46 / 255 : 26 / 255)
                        Text { id: tagText; anchors.centerIn: parent; text: parent.modelData; textFormat: Text.PlainText; color: page.accentColor; font.pixelSize: 11 }
                    }
                }
            }

            Flickable {
                id: info
                anchors { left: parent.left; right: parent.right; top: tags.bottom; topMargin: 10; bottom: bottomBar.top; bottomMargin: 8 }
                contentHeight: infoColumn.height
                clip: true
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: infoColumn
                    width: info.width
                    spacing: 2
                    DetailRow { icon: "user"; label: "作者"; value: detail.author }
                    DetailRow { icon: "source"; label: "来源"; value: detail.sourceName; valueColor: page.accentColor; action: "换源"; actionName: "changeSourceChip"; onActionTapped: detail.openChangeSource() }
                    DetailRow { icon: "clock"; label: "最新章节"; value: detail.lastChapter }
                    DetailRow { objectName: "detailTocRow"; icon: "list"; label: "目录"; value: detail.tocText; action: "查看目录"; actionName: "chapterListChip"; onActionTapped: detail.openChapterList() }
                    Row {
                        x: 16
                        spacing: 8
                        height: 36
                        Rectangle { width: 4; height: 16; radius: 2; color: page.accentColor; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "简介"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 15; font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Rectangle {
                        x: 16
                        width: parent.width - 32
                        height: introText.implicitHeight + 24
                        radius: 12
                        color: Theme.chip
                        Text {
                            id: introText
                            objectName: "detailIntro"
                            anchors { fill: parent; margins: 12 }
                            text: detail.intro.length > 0 ? detail.intro : "简介为空"
                            textFormat: Text.PlainText
                            color: Theme.softInk
                            font.pixelSize: 13
                            lineHeight: 1.7
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            Row {
                id: bottomBar
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12; bottomMargin: 12 + ScreenMetrics.safeBottom }
                height: 46
                spacing: 10
                Rectangle {
                    objectName: "syncButton"
                    width: 46; height: 46; radius: 23
                    color: Theme.chip
                    NovelIcon { anchors.centerIn: parent; kind: "refresh"; color: Theme.ink; width: 20; height: 20 }
                    MouseArea { id: syncArea; anchors.fill: parent; onClicked: detail.sync() }
                    HoverTip { text: "同步" }
                }
                Rectangle {
                    objectName: "shelfButton"
                    width: (bottomBar.width - 46 - 20) / 2; height: 46; radius: 23
                    color: Theme.chip
                    Text {
                        objectName: "shelfButtonText"
                        anchors.centerIn: parent
                        text: detail.inShelf ? "已在书架" : "加入书架"
                        textFormat: Text.PlainText
                        color: detail.inShelf ? Theme.faintInk : Theme.ink
                        font.pixelSize: 15
                        font.weight: Font.Medium
                    }
                    MouseArea { anchors.fill: parent; onClicked: detail.addToShelf() }
                }
                Rectangle {
                    objectName: "readButton"
                    width: (bottomBar.width - 46 - 20) / 2; height: 46; radius: 23
                    color: page.accentColor
                    Text { anchors.centerIn: parent; text: "开始阅读"; textFormat: Text.PlainText; color: Theme.onFill(parent.color); font.pixelSize: 15; font.weight: Font.Bold }
                    MouseArea { anchors.fill: parent; onClicked: detail.startReading() }
                }
            }
        }
    }

    // Portrait: the close button.
    Rectangle {
        objectName: "detailCloseButton"
        visible: page.closable
        anchors { right: parent.right; rightMargin: 12; top: parent.top; topMargin: 12 + ScreenMetrics.safeTop }
        width: 36; height: 36; radius: 18
        color: Qt.rgba(0, 0, 0, 0.25)
        NovelIcon { anchors.centerIn: parent; kind: "close"; color: "white"; width: 16; height: 16 }
        MouseArea { anchors.fill: parent; onClicked: page.closeRequested() }
    }
}
