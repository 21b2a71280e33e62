import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Downloads

// "选择下载剧集": the current line's episodes in groups of 30 with their
// download sheetState. Opened as a bottom sheet:
//     BottomSheets.open("qrc:/Yunjian/Downloads/EpisodeDownloadSheet.qml", {})
// It reads the video and its episodes from PlayerGlobals when it opens.
Rectangle {
    id: sheet
    objectName: "episodeDownloadSheet"
    property int routeId: -1
    property var routeArgs: ({})
    width: parent ? parent.width : 390
    implicitHeight: column.implicitHeight + 24
    height: implicitHeight
    radius: 16
    color: Theme.card

    EpisodeDownloadSheetController { id: sheetState }
    Component.onDestruction: sheetState.markClosed()

    readonly property bool landscape: ScreenMetrics.isLandscape
    function statusColor(s) {
        return s === 0 ? "#FF9800" : s === 1 ? "#3D8BFF" : s === 2 ? "#9E9E9E" : s === 3 ? "#4CAF50" : "#F44336"
    }
    function statusIcon(s) { return s === 0 ? "⏳" : s === 1 ? "↓" : s === 2 ? "❚❚" : s === 3 ? "✓" : "!" }
    function close() { sheetState.markClosed(); BottomSheets.close(sheet.routeId) }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 12

        Item {
            width: parent.width; height: 36
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text { text: "选择下载剧集"; color: Theme.ink; font.pixelSize: 17; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: countLabel.implicitWidth + 12; height: 20; radius: 10; color: Theme.accentSoft
                    Text { id: countLabel; anchors.centerIn: parent; text: sheetState.countText; color: Theme.accent; font.pixelSize: 12; textFormat: Text.PlainText }
                }
            }
            Rectangle {
                objectName: "sheetClose"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: 30; height: 30; radius: 15; color: Theme.chip
                Text { anchors.centerIn: parent; text: "✕"; color: Theme.softInk; textFormat: Text.PlainText }
                MouseArea { anchors.fill: parent; onClicked: sheet.close() }
            }
        }

        ListView {
            objectName: "groupChips"
            visible: sheetState.groupLabels.length >= 2
            width: parent.width; height: 32
            orientation: ListView.Horizontal
            spacing: 8
            model: sheetState.groupLabels
            delegate: Rectangle {
                width: chipText.implicitWidth + 24; height: 32; radius: 16
                gradient: sheetState.currentGroup === index ? chipGradient : null
                color: sheetState.currentGroup === index ? Theme.accent : Theme.chip
                Gradient {
                    id: chipGradient
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.gradientStart }
                    GradientStop { position: 1; color: Theme.gradientEnd }
                }
                Text {
                    id: chipText; anchors.centerIn: parent; text: modelData; textFormat: Text.PlainText
                    color: sheetState.currentGroup === index ? "white" : Theme.ink
                    font.weight: sheetState.currentGroup === index ? Font.Bold : Font.Normal
                }
                MouseArea { anchors.fill: parent; onClicked: { sheetState.currentGroup = index; grid.scrollTop() } }
            }
        }

        GridView {
            id: grid
            objectName: "episodeGrid"
            readonly property int columns: sheet.landscape ? 6 : 5
            width: parent.width
            height: ScreenMetrics.logicalScreenHeight / 2
            clip: true
            cellWidth: width / columns
            cellHeight: (cellWidth - 10) / 1.5 + 12
            model: sheetState.tileModel
            function scrollTop() { scrollAnim.from = contentY; scrollAnim.start() }
            NumberAnimation { id: scrollAnim; target: grid; property: "contentY"; to: 0; duration: 300; easing.type: Easing.OutCubic }
            Component.onDestruction: scrollAnim.stop()
            delegate: Item {
                width: grid.cellWidth; height: grid.cellHeight
                readonly property var tile: model.row
                readonly property int st: tile.status
                Rectangle {
                    objectName: "downloadTile"
                    anchors { fill: parent; rightMargin: 10; bottomMargin: 12 }
                    radius: 8
                    color: st < 0 ? Theme.chip : Qt.rgba(Qt.color(sheet.statusColor(st)).r, Qt.color(sheet.statusColor(st)).g, Qt.color(sheet.statusColor(st)).b, 0.15)
                    border.width: st < 0 ? 1 : 2
                    border.color: st < 0 ? Theme.cardBorder : sheet.statusColor(st)
                    Text {
                        anchors { fill: parent; margins: 4 }
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        text: tile.name; elide: Text.ElideRight; wrapMode: Text.Wrap; maximumLineCount: 2
                        font.pixelSize: 12; font.bold: st >= 0; color: Theme.ink; textFormat: Text.PlainText
                    }
                    Text {
                        visible: st >= 0
                        anchors { top: parent.top; right: parent.right; margins: 3 }
                        text: sheet.statusIcon(st); color: sheet.statusColor(st); font.pixelSize: 10; textFormat: Text.PlainText
                    }
                    MouseArea { anchors.fill: parent; onClicked: sheetState.tap(index) }
                }
            }
        }

        Item {
            visible: sheetState.groupLabels.length >= 2
            width: parent.width; height: 28
            Text {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                text: "上一组"; color: sheetState.hasPrevious ? Theme.accent : Theme.faintInk; textFormat: Text.PlainText
                MouseArea { anchors.fill: parent; onClicked: if (sheetState.hasPrevious) { sheetState.previousGroup(); grid.scrollTop() } }
            }
            Text { anchors.centerIn: parent; text: sheetState.currentLabel; color: Theme.softInk; textFormat: Text.PlainText }
            Text {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "下一组"; color: sheetState.hasNext ? Theme.accent : Theme.faintInk; textFormat: Text.PlainText
                MouseArea { anchors.fill: parent; onClicked: if (sheetState.hasNext) { sheetState.nextGroup(); grid.scrollTop() } }
            }
        }

        Rectangle {
            objectName: "toDownloadManager"
            width: parent.width; height: 44; radius: 22; color: Theme.accent
            Text { anchors.centerIn: parent; text: "去下载管理"; color: Theme.onAccent; font.pixelSize: 15; textFormat: Text.PlainText }
            MouseArea { anchors.fill: parent; onClicked: { sheet.close(); Router.push("/download") } }
        }
    }
}
