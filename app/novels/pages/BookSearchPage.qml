import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Novels

// 搜索: every enabled source at once; hits listed as they come (the list
// changes at most once per 500 ms), a tap opens the book's detail (over the
// page in portrait, the right half in landscape) and stops the search.
Page {
    id: page
    objectName: "bookSearchPage"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property bool landscape: width > height
    readonly property color pageColor: Theme.isDark ? "#121212" : "#F2F3F7"
    background: Rectangle { color: page.pageColor }

    BookSearchState { id: search; objectName: "bookSearchState" }

    Item {
        id: column
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: page.landscape ? (parent.width - 0.5) / 2 : parent.width

        // Top bar: back, the field (submit searches), clear.
        Rectangle {
            id: topBar
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10; topMargin: 10 + ScreenMetrics.safeTop }
            height: 52
            radius: 18
            color: Theme.card
            border.color: Theme.cardBorder
            Rectangle {
                id: backButton
                objectName: "searchBackButton"
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                width: 36; height: 36; radius: 18
                color: Theme.chip
                NovelIcon { anchors.centerIn: parent; kind: "back"; color: Theme.ink; width: 18; height: 18 }
                MouseArea { id: backArea; anchors.fill: parent; onClicked: NovelNavigator.pop() }
                HoverTip { text: "返回" }
            }
            NovelIcon {
                id: searchIcon
                anchors { left: backButton.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                kind: "search"; color: Theme.faintInk; width: 18; height: 18
            }
            TextField {
                id: field
                objectName: "searchField"
                anchors { left: searchIcon.right; leftMargin: 4; right: clearButton.left; verticalCenter: parent.verticalCenter }
                placeholderText: "输入书名或作者"
                placeholderTextColor: Theme.faintInk
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                background: Item {}
                color: Theme.ink
                font.pixelSize: 15
                onTextEdited: search.fieldText = text
                Binding on text { value: search.fieldText }
                onAccepted: { search.fieldText = text; search.submit() }
            }
            Rectangle {
                id: clearButton
                objectName: "searchClearButton"
                anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                visible: field.text.length > 0
                width: visible ? 26 : 0; height: 26; radius: 13
                color: Theme.chip
                NovelIcon { anchors.centerIn: parent; kind: "close"; color: Theme.softInk; width: 12; height: 12 }
                MouseArea { anchors.fill: parent; onClicked: { field.clear(); search.fieldText = "" } }
            }
        }
        // The progress line while searching.
        Rectangle {
            id: progressLine
            objectName: "searchProgressLine"
            anchors { left: topBar.left; right: topBar.right; top: topBar.bottom; topMargin: 4 }
            height: search.searching ? 2 : 0
            color: Theme.accentSoft
            clip: true
            Behavior on height { NumberAnimation { duration: 250 } }
            Rectangle {
                height: parent.height
                width: parent.width * 0.3
                color: Theme.accent
                SequentialAnimation on x {
                    running: progressLine.height > 0
                    loops: Animation.Infinite
                    NumberAnimation { from: -progressLine.width * 0.3; to: progressLine.width; duration: 1200 }
                }
            }
        }

        // Rank links.
        Row {
            id: ranks
            objectName: "rankRow"
            anchors { left: parent.left; leftMargin: 14; top: progressLine.bottom; topMargin: 8 }
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "不知道看啥？"
                textFormat: Text.PlainText
                color: Theme.softInk
                font.pixelSize: 13
            }
            Repeater {
                model: search.rankLinks
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "rankChip" + index
                    width: rankText.implicitWidth + 20; height: 26; radius: 13
                    color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, 0.14)
                    Text {
                        id: rankText
                        anchors.centerIn: parent
                        text: modelData.name
                        textFormat: Text.PlainText
                        color: Theme.brandInk(modelData.color, parent.color)
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                    MouseArea { anchors.fill: parent; onClicked: search.openRank(index) }
                }
            }
        }

        // Results, or the empty state.
        Item {
            id: resultArea
            anchors { left: parent.left; right: parent.right; top: ranks.bottom; topMargin: 8; bottom: parent.bottom }
            Column {
                objectName: "searchEmptyState"
                visible: search.resultCount === 0
                anchors.centerIn: parent
                spacing: 10
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 88; height: 88; radius: 44
                    color: Theme.accentSoft
                    NovelIcon { anchors.centerIn: parent; kind: "search"; color: Theme.accent; width: 40; height: 40; stroke: 2 }
                }
                Text {
                    objectName: "searchEmptyTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: field.text.length > 0 || search.searching ? "没有搜索结果" : "输入书名开始搜索"
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 16
                    font.weight: Font.Medium
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: field.text.length > 0 || search.searching ? "换个关键词或检查书源" : "试试在上方输入书名或作者"
                    textFormat: Text.PlainText
                    color: Theme.faintInk
                    font.pixelSize: 13
                }
            }
            ListView {
                id: list
                objectName: "searchResults"
                anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                visible: search.resultCount > 0
                model: search.results
                spacing: 8
                clip: true
                reuseItems: true
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: row
                    objectName: "searchRow"
                    required property int index
                    required property string name
                    required property string author
                    required property string intro
                    required property string coverUrl
                    required property string sourceName
                    required property int sourceCount
                    required property var bookId
                    width: list.width
                    height: 134
                    radius: 14
                    color: Theme.card
                    border.color: Theme.cardBorder
                    Item {
                        id: rowCover
                        x: 12; y: 12
                        width: 76; height: 110
                        readonly property string cleaned: NovelCovers.clean(row.name, row.coverUrl)
                        GeneratedCover { anchors.fill: parent; visible: rowCover.cleaned.length === 0; title: row.name; variant: "search" }
                        Rectangle {
                            anchors.fill: parent
                            visible: rowCover.cleaned.length > 0
                            radius: 10
                            color: Theme.chip
                            clip: true
                            NovelCoverImage { id: rowImage; anchors.fill: parent; url: rowCover.cleaned }
                            BusyIndicator { anchors.centerIn: parent; width: 22; height: 22; running: rowImage.status === Image.Loading; visible: running }
                        }
                    }
                    Column {
                        anchors { left: rowCover.right; leftMargin: 12; right: parent.right; rightMargin: 12; top: parent.top; topMargin: 12 }
                        spacing: 5
                        Text {
                            objectName: "searchRowName"
                            width: parent.width
                            text: row.name.length > 0 ? row.name : "未知书名"
                            textFormat: Text.PlainText
                            color: Theme.ink
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Row {
                            spacing: 4
                            NovelIcon { kind: "user"; color: Theme.faintInk; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                text: row.author.length > 0 ? row.author : "未知作者"
                                textFormat: Text.PlainText
                                color: Theme.softInk
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                        }
                        Rectangle {
                            width: chipText.implicitWidth + 14; height: 20; radius: 10
                            color: Theme.accentSoft
                            Text {
                                id: chipText
                                objectName: "searchRowSources"
                                anchors.centerIn: parent
                                text: (row.sourceName.length > 0 ? row.sourceName : "未知书源") + "等" + (row.sourceCount + 1) + "个书源"
                                textFormat: Text.PlainText
                                color: Theme.accent
                                font.pixelSize: 11
                            }
                        }
                        Text {
                            width: parent.width
                            text: row.intro.length > 0 ? row.intro : "没有简介内容"
                            textFormat: Text.PlainText
                            color: Theme.faintInk
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: search.selectBook(row.bookId) }
                }
            }
        }

        // The stop pill, until the run has ended.
        Rectangle {
            objectName: "stopSearchPill"
            visible: search.searching
            anchors { right: parent.right; rightMargin: 12; bottom: parent.bottom; bottomMargin: 88 }
            width: stopRow.width + 28; height: 40; radius: 20
            color: Theme.card
            border.color: Theme.cardBorder
            Row {
                id: stopRow
                anchors.centerIn: parent
                spacing: 6
                NovelIcon { kind: "stop"; color: Theme.danger; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "停止搜索"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
            }
            MouseArea { anchors.fill: parent; onClicked: search.stop() }
        }
    }

    // Landscape: the divider and the detail on the right, always there.
    Rectangle {
        visible: page.landscape
        anchors { left: column.right; top: parent.top; bottom: parent.bottom }
        width: 0.5
        color: Theme.divider
    }
    Item {
        id: detail
        objectName: "searchDetail"
        readonly property real bookId: search.selectedBookId
        visible: page.landscape || bookId !== -1
        anchors {
            left: page.landscape ? column.right : parent.left
            leftMargin: page.landscape ? 0.5 : 0
            right: parent.right; top: parent.top; bottom: parent.bottom
        }
        // Keyed by the book id: another book makes a new detail.
        Repeater {
            model: detail.visible ? [detail.bookId] : []
            Rectangle {
                required property var modelData
                width: detail.width
                height: detail.height
                color: page.pageColor
                // The detail covers the results in portrait: a tap, drag or
                // wheel that its own controls leave ends here, not on a row,
                // the field or the list beneath.
                MouseArea {
                    objectName: "searchDetailShield"
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onWheel: wheel => wheel.accepted = true
                }
                BookDetailPage {
                    anchors.fill: parent
                    bookId: parent.modelData
                    closable: !page.landscape
                    onCloseRequested: search.closeDetail()
                }
            }
        }
    }
}
