import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// The novel reader (route "reading", arguments bookId and optionally
// initChapterName). Bottom to top: the reader view (a Loader recreated with
// every new readerKey), the top bar and the style panel; the chapter list in
// a drawer. Tap zones and keys turn pages; the middle shows or hides the menus.
Rectangle {
    id: page
    objectName: "readerPage"
    property int routeId: -1
    property var routeArgs: ({})
    property real bookId: routeArgs && routeArgs.bookId !== undefined ? routeArgs.bookId : -1
    // The chapter the view opens; "" for the last-read one.
    property string chapterName: routeArgs ? (routeArgs.initChapterName || routeArgs.chapterName || "") : ""
    property string chapterTitle: ""
    property real currentChapterId: -1
    property bool topBarVisible: false
    property bool stylePanelVisible: false
    readonly property bool menuShown: topBarVisible || stylePanelVisible
    property int readerKey: 0
    property size screenSize: Qt.size(-1, -1)
    readonly property bool portrait: height >= width
    readonly property real topInset: ScreenMetrics.safeTop
    readonly property alias controller: pageCtl
    color: pageCtl.backgroundColor
    focus: true

    ReaderPageController {
        id: pageCtl
        objectName: "readerPageController"
        bookId: page.bookId
        onRestartRequested: keepChapter => {
            if (!keepChapter) {
                page.chapterName = ""
                page.hideReaderMenus()
            }
            page.renewKey()
        }
        onSettingsClosed: { page.topBarVisible = false; page.stylePanelVisible = false; page.forceActiveFocus() }
    }

    Component.onCompleted: {
        pageCtl.applyOrientation()
        pageCtl.installBackGuard(page.routeId)
        Qt.callLater(page.checkScreen)
    }
    Component.onDestruction: {
        if (pageCtl.reader)
            pageCtl.reader.stop()
        pageCtl.releaseOrientation()
        Toast.bottomReserve = 0
    }
    onWidthChanged: Qt.callLater(page.checkScreen)
    onHeightChanged: Qt.callLater(page.checkScreen)

    Connections {
        target: ReaderCommandBus
        function onChapterChanged(name, id) {
            page.chapterTitle = name
            page.currentChapterId = id
        }
    }

    // A new size (or orientation) lays the book out again in a new view.
    function checkScreen() {
        if (width <= 0 || height <= 0)
            return
        if (screenSize.width === width && screenSize.height === height)
            return
        screenSize = Qt.size(width, height)
        renewKey()
    }
    function renewKey() {
        if (pageCtl.reader)
            pageCtl.reader.stop()
        readerKey += 1
        viewLoader.active = false
        viewLoader.active = true
        page.forceActiveFocus()
    }
    function hideReaderMenus() {
        if (topBarVisible || stylePanelVisible) {
            topBarVisible = false
            stylePanelVisible = false
        }
    }
    function toggleMenus() {
        var v = topBarVisible || stylePanelVisible
        topBarVisible = !v
        stylePanelVisible = !v
    }
    function previousPage() { hideReaderMenus(); ReaderCommandBus.sendPreviousPage() }
    function nextPage() { hideReaderMenus(); ReaderCommandBus.sendNextPage() }
    // A tap at x of the reader: a third each for back, the menus and forward.
    function tapAt(x) {
        if (x < width / 3)
            previousPage()
        else if (x > width * 2 / 3)
            nextPage()
        else
            toggleMenus()
    }
    function openChapterList() {
        drawer.open()
    }
    function chooseChapter(name) {
        chapterName = name
        topBarVisible = false
        stylePanelVisible = false
        drawer.close()
        renewKey()
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_A || event.key === Qt.Key_Left) {
            previousPage(); event.accepted = true
        } else if (event.key === Qt.Key_D || event.key === Qt.Key_Right) {
            nextPage(); event.accepted = true
        }
    }

    // The pages start below the status bar, in both orientations.
    Loader {
        id: viewLoader
        objectName: "readerViewLoader"
        anchors.fill: parent
        anchors.topMargin: page.topInset
        active: false
        sourceComponent: readerViewComponent
    }

    Component {
        id: readerViewComponent
        Item {
            id: view
            readonly property bool vertical: pageCtl.vertical

            ReaderController {
                id: readerController
                objectName: "readerController"
                bookId: page.bookId
                chapterName: page.chapterName
                onMoveRequested: (index, animated) => pager.moveTo(index, animated)
                Component.onCompleted: {
                    pageCtl.reader = readerController
                    setPageAreaSize(view.width, view.height)
                    begin()
                }
            }
            onWidthChanged: readerController.setPageAreaSize(width, height)
            onHeightChanged: readerController.setPageAreaSize(width, height)

            Text {
                objectName: "readerStatus"
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: readerController.statusText.length > 0 ? readerController.statusText : "(●'◡'●)\n加载中..."
                color: pageCtl.textColor
                font.pixelSize: 16
            }

            ListView {
                id: pager
                objectName: "readerPager"
                anchors.fill: parent
                orientation: view.vertical ? ListView.Vertical : ListView.Horizontal
                snapMode: view.vertical ? ListView.NoSnap : ListView.SnapOneItem
                highlightRangeMode: view.vertical ? ListView.NoHighlightRange : ListView.StrictlyEnforceRange
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 300
                clip: true
                // Global index of every row: a few around the current page,
                // re-based as the reader moves.
                property real current: 1000000000
                property var rows: []
                model: rows

                function windowAround(c) {
                    var list = []
                    if (!readerController.reachable(c))
                        return list
                    list.push(c)
                    for (var i = 1; i <= 2 && readerController.reachable(c - i); ++i) list.unshift(c - i)
                    for (var j = 1; j <= 2 && readerController.reachable(c + j); ++j) list.push(c + j)
                    return list
                }
                function rowStart(row) {
                    return vertical ? row * height : row * width
                }
                // New pages: a long chapter places its pages batch by batch,
                // and a batch out of reach of the window leaves the view (and
                // a drag in progress) alone; the pages repaint from the revision.
                function refreshWindow() {
                    var fresh = windowAround(current)
                    var at = rows.indexOf(current)
                    if (at >= 0 && fresh.length === rows.length && fresh.every((r, k) => r === rows[k])
                            && (view.vertical || currentIndex === at))
                        return
                    rebuildWindow()
                }
                function rebuildWindow() {
                    // In scroll mode the offset into the current page is kept.
                    var offset = 0
                    var old = rows.indexOf(current)
                    if (view.vertical && old >= 0)
                        offset = contentY - originY - rowStart(old)
                    rows = windowAround(current)
                    var at = rows.indexOf(current)
                    if (at < 0)
                        return
                    positionViewAtIndex(at, ListView.Beginning)
                    if (!view.vertical)
                        currentIndex = at
                    else if (offset !== 0)
                        contentY += Math.max(0, Math.min(offset, height - 1))
                }
                // A turn or jump of the reader: the page-change handler runs
                // for it as for a swipe.
                function moveTo(index, animated) {
                    var changed = index !== current
                    current = index
                    var at = rows.indexOf(index)
                    if (animated && !view.vertical && at >= 0 && Math.abs(at - currentIndex) === 1) {
                        // A turn to a neighbour slides over 300 ms; the
                        // window follows once it has arrived.
                        currentIndex = at
                        settleTimer.restart()
                    } else {
                        rebuildWindow()
                    }
                    if (changed)
                        readerController.viewIndexChanged(index)
                }
                Timer {
                    id: settleTimer
                    interval: pager.highlightMoveDuration + 20
                    onTriggered: pager.rebuildWindow()
                }
                function settledIndex() {
                    if (!view.vertical)
                        return currentIndex
                    return indexAt(contentX + width / 2, contentY + height / 2)
                }
                onMovementEnded: settle()
                // The page in view once a movement has ended becomes current.
                function settle() {
                    var at = settledIndex()
                    if (at >= 0 && at < rows.length && rows[at] !== current) {
                        current = rows[at]
                        readerController.viewIndexChanged(current)
                        rebuildWindow()
                    }
                }
                Connections {
                    target: readerController
                    function onPagesChanged() { pager.refreshWindow() }
                }

                delegate: Item {
                    id: slot
                    width: pager.width
                    height: pager.height
                    required property var modelData
                    readonly property var info: { readerController.revision; return readerController.entryInfo(modelData) }
                    ReaderPageItem {
                        anchors.fill: parent
                        globalIndex: slot.modelData
                        firstPageIndex: readerController.firstPageIndex
                        revision: readerController.revision
                    }
                    // Taps inside the pager, so that a drag still turns pages.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: mouse => page.tapAt(mapToItem(page, mouse.x, mouse.y).x)
                    }
                    Column {
                        visible: slot.info.present && slot.info.kind === 12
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
                            text: "加载失败/(ㄒoㄒ)/~~\n" + (slot.info.errorText || "")
                            color: pageCtl.textColor
                            font.pixelSize: 16
                        }
                        // In the page's own colours, like the text above it:
                        // the application's theme (light or dark) would
                        // draw it for its own background, not the page's.
                        Button {
                            id: retryButton
                            objectName: "readerRetry"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "重新加载"
                            padding: 10
                            leftPadding: 22; rightPadding: 22
                            contentItem: Text {
                                objectName: "readerRetryLabel"
                                text: retryButton.text
                                textFormat: Text.PlainText
                                color: pageCtl.textColor
                                font.pixelSize: 15
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: retryButton.down ? Qt.rgba(pageCtl.textColor.r, pageCtl.textColor.g, pageCtl.textColor.b, 0.12) : "transparent"
                                border.width: 1
                                border.color: pageCtl.textColor
                            }
                            onClicked: ReaderCommandBus.sendReload(slot.info.startIndex)
                        }
                    }
                }
            }
            // Before any page exists (status text showing), taps still work.
            MouseArea {
                anchors.fill: parent
                visible: pager.count === 0
                onClicked: mouse => page.tapAt(mouse.x)
            }
        }
    }

    // A round icon button of the menus; its label is the tooltip alone.
    component MenuButton: ToolButton {
        id: mb
        property string glyph: ""
        property string tip: ""
        property int iconSize: 20
        // false while what the button opened lies where its tooltip would show
        property bool tipShown: true
        width: 40; height: 40
        ToolTip.visible: hovered && tipShown
        ToolTip.text: tip
        ToolTip.delay: 400
        Accessible.name: tip
        background: Rectangle { radius: 20; color: mb.down ? Theme.chip : "transparent" }
        contentItem: Text {
            text: mb.glyph
            color: Theme.ink
            font.pixelSize: mb.iconSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // A rounded button of the style panel in the theme's colours.
    component PanelButton: Rectangle {
        id: pb
        property string text
        property color ink: Theme.ink
        signal clicked()
        height: 40
        radius: 20
        color: pbTap.pressed ? Theme.accentSoft : Theme.chip
        Text {
            anchors.centerIn: parent
            text: pb.text
            color: pb.ink
            font.pixelSize: 15
        }
        MouseArea { id: pbTap; anchors.fill: parent; onClicked: pb.clicked() }
    }

    // Below the top bar: a tap anywhere outside the menus hides them.
    MouseArea {
        objectName: "readerMenuScrim"
        anchors.fill: parent
        visible: page.menuShown
        onClicked: page.hideReaderMenus()
    }

    Rectangle {
        id: topBar
        objectName: "readerTopBar"
        visible: page.menuShown
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: topColumn.height
        color: Theme.card
        MouseArea { anchors.fill: parent } // the bar itself is not the scrim
        Column {
            id: topColumn
            width: parent.width
            Item { width: 1; height: page.portrait ? page.topInset : 0 }
            Item {
                width: parent.width
                height: 56
                MenuButton {
                    objectName: "readerCloseButton"
                    anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                    glyph: "✕"; tip: "关闭"
                    onClicked: { pageCtl.reloadShelfBook(); pageCtl.close() }
                }
                Row {
                    objectName: "readerChapterButtons"
                    visible: page.width >= 600
                    anchors.centerIn: parent
                    spacing: 8
                    MenuButton {
                        objectName: "readerPreviousChapter"
                        glyph: "⏮"; tip: "上一章"; iconSize: 22
                        onClicked: { page.hideReaderMenus(); ReaderCommandBus.sendPreviousChapter() }
                    }
                    Text {
                        objectName: "readerTitleBox"
                        width: Math.min(implicitWidth, page.portrait ? 180 : 400)
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: page.chapterTitle.length > 0 ? page.chapterTitle : "加载中..."
                        color: Theme.ink
                        font.pixelSize: 15
                        font.bold: true
                    }
                    MenuButton {
                        objectName: "readerNextChapter"
                        glyph: "⏭"; tip: "下一章"; iconSize: 22
                        onClicked: { page.hideReaderMenus(); ReaderCommandBus.sendNextChapter() }
                    }
                }
                Row {
                    anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                    spacing: 2
                    MenuButton {
                        objectName: "readerChangeSourceButton"
                        glyph: "⇄"; tip: "换源"
                        onClicked: pageCtl.changeSource()
                    }
                    MenuButton {
                        id: cacheButton
                        objectName: "readerCacheButton"
                        glyph: "⤓"; tip: "缓存"
                        tipShown: !cacheMenu.visible
                        onClicked: cacheMenu.open()
                        Menu {
                            id: cacheMenu
                            objectName: "readerCacheMenu"
                            y: 48
                            MenuItem { objectName: "readerCacheEntry0"; text: "缓存全部"; onTriggered: pageCtl.cache(0, page.currentChapterId) }
                            MenuItem { objectName: "readerCacheEntry1"; text: "当前开始缓存"; onTriggered: pageCtl.cache(1, page.currentChapterId) }
                            MenuItem { objectName: "readerCacheEntry2"; text: "缓存后十章"; onTriggered: pageCtl.cache(2, page.currentChapterId) }
                        }
                    }
                    MenuButton {
                        objectName: "readerStyleButton"
                        glyph: "Aa"; tip: "阅读样式"
                        onClicked: page.stylePanelVisible = !page.stylePanelVisible
                    }
                    MenuButton {
                        objectName: "readerTocButton"
                        glyph: "☰"; tip: "目录"
                        onClicked: page.openChapterList()
                    }
                }
            }
            // The book line.
            Item {
                width: parent.width
                height: 44
                Text {
                    id: bookIcon
                    anchors { left: parent.left; leftMargin: 18; verticalCenter: parent.verticalCenter }
                    text: "📖"
                    font.pixelSize: 14
                }
                Text {
                    objectName: "readerBookLine"
                    anchors { left: bookIcon.right; leftMargin: 8; right: refresh.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: pageCtl.bookLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.softInk
                    font.pixelSize: 13
                }
                MenuButton {
                    id: refresh
                    objectName: "readerRefreshButton"
                    anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                    glyph: "↻"; tip: "刷新"; iconSize: 16
                    onClicked: { page.hideReaderMenus(); ReaderCommandBus.sendReload(-1) }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
        }
    }

    // Toasts (the cache menu's among them) show above the style panel.
    Binding {
        target: Toast
        property: "bottomReserve"
        value: stylePanel.height
        when: page.stylePanelVisible
        restoreMode: Binding.RestoreValue
    }

    // The style panel: font size, page modes, colour presets, 更多设置.
    Rectangle {
        id: stylePanel
        objectName: "readerStylePanel"
        visible: page.stylePanelVisible
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: styleColumn.implicitHeight + 32 + ScreenMetrics.safeBottom
        color: Theme.card
        MouseArea { anchors.fill: parent }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Column {
            id: styleColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 14
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                PanelButton {
                    objectName: "readerFontSmaller"
                    width: 56
                    text: "A−"
                    onClicked: pageCtl.smallerText()
                }
                Rectangle {
                    width: 140; height: 40; radius: 20
                    anchors.verticalCenter: parent.verticalCenter
                    color: "transparent"
                    border.color: Theme.cardBorder
                    Text {
                        objectName: "readerFontSizeText"
                        anchors.centerIn: parent
                        text: pageCtl.fontSizeText
                        color: Theme.ink
                        font.pixelSize: 15
                    }
                }
                PanelButton {
                    objectName: "readerFontLarger"
                    width: 56
                    text: "A+"
                    onClicked: pageCtl.largerText()
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                PanelButton {
                    objectName: "readerScrollModeToggle"
                    width: (styleColumn.width - 12) / 2
                    text: pageCtl.scrollModeText
                    onClicked: pageCtl.toggleScrollMode()
                }
                PanelButton {
                    objectName: "readerPageModeToggle"
                    width: (styleColumn.width - 12) / 2
                    text: pageCtl.pageModeText
                    onClicked: pageCtl.togglePageMode()
                }
            }
            Text { text: "主题颜色"; color: Theme.softInk; font.pixelSize: 13 }
            ListView {
                objectName: "readerSwatches"
                width: parent.width
                height: 44
                orientation: ListView.Horizontal
                spacing: 10
                clip: true
                model: 11
                delegate: Rectangle {
                    required property int index
                    readonly property bool currentSwatch: index === 0
                    width: 40; height: 40; radius: 20
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    color: currentSwatch ? pageCtl.backgroundColor : pageCtl.presets[index - 1].background
                    border.width: currentSwatch ? 3 : 1
                    border.color: currentSwatch ? Theme.accent : Theme.cardBorder
                    Text {
                        visible: parent.currentSwatch
                        anchors.centerIn: parent
                        text: "✓"
                        color: pageCtl.textColor
                        font.pixelSize: 16
                        font.bold: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (!parent.currentSwatch) pageCtl.applyPreset(parent.index - 1)
                    }
                }
            }
            PanelButton {
                objectName: "readerMoreSettings"
                width: parent.width
                color: Theme.accent
                ink: Theme.onAccent
                text: "更多设置"
                onClicked: {
                    page.topBarVisible = false
                    page.stylePanelVisible = false
                    pageCtl.openSettings()
                }
            }
        }
    }

    // The chapter list, made anew at every opening (its key: book and chapter).
    Drawer {
        id: drawer
        objectName: "chapterDrawer"
        edge: Qt.LeftEdge
        width: Math.min(400, page.width * 0.9)
        height: page.height
        background: Rectangle { color: Theme.card }
        Loader {
            anchors.fill: parent
            anchors.topMargin: page.portrait ? page.topInset : 0
            active: drawer.visible
            sourceComponent: ChapterListPage {
                radius: 0
                bookId: page.bookId
                currentChapterName: page.chapterTitle
                onChapterChosen: (name, chapterId) => page.chooseChapter(name)
                onCloseRequested: drawer.close()
            }
        }
        onClosed: page.forceActiveFocus()
    }
}
