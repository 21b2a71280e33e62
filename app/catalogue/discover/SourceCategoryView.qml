import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The discover browser: source chips, the two category rows and the video
// grid that grows page by page.
Item {
    id: view
    property var controller: null
    property real topBand: 60
    // The band at the bottom that something over the view covers: the
    // grid's end, the back-to-top button and the paging spinner stay above it.
    property real bottomBand: 0
    property bool headerVisible: true
    property real lastOffset: 0
    readonly property int columns: width > 640 ? 4 : 3

    function refresh() {
        if (view.controller)
            view.controller.refreshDiscover()
    }

    ClockTimer {
        interval: 300
        running: true
        onTriggered: if (view.controller) view.controller.reloadCategoriesIfEmpty()
    }
    Connections {
        target: view.controller
        function onScrollToTopRequested() { toTop.start() }
    }

    DiscoverSpinner {
        objectName: "discoverSourcesSpinner"
        anchors.centerIn: parent
        visible: view.controller && view.controller.sources.length === 0 && view.controller.isLoading
        running: visible
    }

    Column {
        objectName: "discoverErrorView"
        visible: view.controller && view.controller.sources.length === 0 && !view.controller.isLoading && view.controller.hasError
        anchors.centerIn: parent
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72; height: 72; radius: 36
            color: Theme.accentSoft
            Text { anchors.centerIn: parent; text: "!"; color: Theme.danger; font.pixelSize: 32; font.bold: true }
        }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "加载失败"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 17; font.weight: Font.DemiBold }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "请检查网络或添加订阅源"; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 14 }
        Rectangle {
            objectName: "discoverRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120; height: 40; radius: 20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#3D8BFF" }
                GradientStop { position: 1; color: "#6DB9FF" }
            }
            Text { anchors.centerIn: parent; text: "重试"; color: Theme.onFill("#3D8BFF", "#6DB9FF"); font.pixelSize: 15; font.weight: Font.DemiBold }
            MouseArea { anchors.fill: parent; onClicked: view.controller.retrySources() }
        }
    }

    // The browser under its pull-to-refresh: a pull anywhere on the column
    // (the empty state and the grid at its top included) runs refreshDiscover.
    Flickable {
        id: pull
        objectName: "discoverPull"
        visible: view.controller && (view.controller.sources.length > 0 || (!view.controller.isLoading && !view.controller.hasError))
        anchors.fill: parent
        contentWidth: width
        contentHeight: height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -70) view.refresh()

        Column {
            id: browser
            width: pull.width
            height: pull.height
            spacing: 8

            Item { width: 1; height: view.topBand + 10 }

            ListView {
                objectName: "sourceChips"
                width: parent.width; height: 34
                orientation: ListView.Horizontal
                leftMargin: 12; rightMargin: 12
                spacing: 8
                model: view.controller ? view.controller.sources : []
                delegate: Chip {
                    objectName: "sourceChip"
                    required property var modelData
                    required property int index
                    label: modelData.name
                    selected: view.controller && view.controller.selectedSourceIndex === index
                    onTapped: {
                        console.log("===== 点击线路: " + modelData.name + " =====")
                        view.controller.switchDiscoverSource(index)
                    }
                }
            }

            Column {
                id: categoryRows
                width: parent.width
                spacing: 8
                clip: true
                height: view.headerVisible && topList.count > 0 ? implicitHeight : 0
                Behavior on height { NumberAnimation { duration: 200 } }
                ListView {
                    id: topList
                    objectName: "topCategoryChips"
                    width: parent.width; height: 32
                    orientation: ListView.Horizontal
                    leftMargin: 12; rightMargin: 12
                    spacing: 8
                    model: view.controller ? view.controller.topCategories : []
                    delegate: Chip {
                        objectName: "topCategoryChip"
                        required property var modelData
                        label: modelData.name
                        selected: view.controller && view.controller.selectedTopCategoryId === modelData.id
                        onTapped: {
                            console.log("===== 点击一级分类: " + modelData.name + " =====")
                            view.controller.selectTopCategory(modelData.id)
                        }
                    }
                }
                ListView {
                    objectName: "subCategoryChips"
                    visible: count > 0
                    width: parent.width; height: visible ? 30 : 0
                    orientation: ListView.Horizontal
                    leftMargin: 12; rightMargin: 12
                    spacing: 8
                    model: view.controller ? view.controller.subCategories : []
                    delegate: Chip {
                        objectName: "subCategoryChip"
                        required property var modelData
                        small: true
                        label: modelData.name
                        selected: view.controller && view.controller.currentCategoryId === modelData.id
                        onTapped: {
                            console.log("===== 点击二级分类: " + modelData.name + " =====")
                            view.controller.selectCategory(modelData.id)
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: browser.height - y

                DiscoverSpinner {
                    objectName: "discoverGridSpinner"
                    anchors.centerIn: parent
                    visible: view.controller && view.controller.isLoading && view.controller.videos.count === 0
                    running: visible
                }
                Column {
                    objectName: "discoverEmpty"
                    anchors.centerIn: parent
                    visible: view.controller && !view.controller.isLoading && view.controller.videos.count === 0
                    spacing: 8
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: "▣"; font.pixelSize: 36; color: Theme.faintInk }
                    Text { text: "暂无内容"; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 14 }
                }

                GridView {
                    id: grid
                    objectName: "discoverGrid"
                    anchors.fill: parent
                    visible: view.controller && view.controller.videos.count > 0
                    clip: true
                    leftMargin: 12; rightMargin: 12; bottomMargin: 40 + view.bottomBand
                    cellWidth: (width - 24) / view.columns
                    cellHeight: cellWidth / 0.65 + 16
                    model: view.controller ? view.controller.videos : null
                    // A drag stops at the grid's ends and so goes on to the
                    // column's pull: the same pull refreshes over a full grid
                    // as over an empty column (a grid dragged over its top
                    // kept the first part of the pull and passed on the rest).
                    boundsBehavior: Flickable.OvershootBounds
                    onContentYChanged: {
                        const p = contentY + topMargin
                        // A grid that grew as the rows folded away settles
                        // back to its end: that is no scroll up, and must
                        // not bring the rows back (and shrink it again).
                        if (p > view.lastOffset && p > 80) view.headerVisible = false
                        else if (p < view.lastOffset && !atYEnd) view.headerVisible = true
                        view.lastOffset = p
                        if (view.controller)
                            view.controller.onGridScroll(p, Math.max(0, contentHeight - height))
                    }
                    delegate: VideoCard {
                        objectName: "videoCard"
                        width: grid.cellWidth
                        height: grid.cellHeight
                        onTapped: (row) => view.controller.openDiscoverItem(row)
                    }
                    NumberAnimation { id: toTop; target: grid; property: "contentY"; to: 0; duration: 300; easing.type: Easing.OutCubic }
                }

                DiscoverSpinner {
                    objectName: "discoverMoreSpinner"
                    anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: view.bottomBand }
                    width: 28; height: 28
                    visible: view.controller && view.controller.isLoading && view.controller.videos.count > 0
                    running: visible
                }

                Rectangle {
                    objectName: "backToTop"
                    visible: view.controller && view.controller.showBackToTop
                    anchors { right: parent.right; rightMargin: 16; bottom: parent.bottom; bottomMargin: 24 + view.bottomBand }
                    width: 44; height: 44; radius: 22
                    color: "#3D8BFF"
                    Text { anchors.centerIn: parent; text: "↑"; color: "white"; font.pixelSize: 20; font.bold: true }
                    MouseArea { anchors.fill: parent; onClicked: toTop.start() }
                }
            }
        }
    }

    DiscoverSpinner {
        objectName: "discoverRefreshIndicator"
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: view.topBand + 8 }
        width: 32; height: 32
        z: 2
        visible: pull.visible && ((view.controller && view.controller.refreshing) || pull.contentY < -10)
        running: visible
    }
}