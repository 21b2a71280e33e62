import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// "全部选集": the current line's episodes in ranges of 30, one tab per range
// (when there are two or more) and a five-column grid of the chosen range.
// Its sort pill flips the order and reopens the sheet on the current
// episode's range.
Rectangle {
    id: sheet
    objectName: "allEpisodesSheet"
    property int routeId: -1
    property var routeArgs: ({})
    property var panel: Controllers.find("DetailPanelController")

    readonly property bool dark: Theme.isDark
    readonly property color ink: dark ? "#F2F3F7" : "#1B1C22"

    implicitHeight: ScreenMetrics.logicalScreenHeight * 0.75
    color: "transparent"

    Component.onCompleted: if (panel) panel.gridAttached = true
    Component.onDestruction: if (panel) { panel.gridAttached = false; panel.sheetClosed(routeId) }

    Connections {
        target: sheet.panel
        function onGridScrollRequested(offset, durationMs) {
            gridScroll.to = Math.max(0, Math.min(offset, Math.max(0, grid.contentHeight - grid.height)))
            gridScroll.duration = durationMs
            gridScroll.restart()
        }
    }

    // the face: top corners of radius 20
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: sheet.dark ? "#1E1E1E" : "#FFFFFF"
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 20
            color: parent.color
        }
    }

    Column {
        id: topColumn
        width: parent.width
        Item {
            width: parent.width
            height: 20
            Rectangle {
                anchors.centerIn: parent
                width: 36; height: 4; radius: 2
                color: sheet.dark ? Qt.rgba(1, 1, 1, 0.25) : "#D0D2D8"
            }
        }
        Item {
            width: parent.width
            height: 40
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "全部选集"
                color: sheet.ink
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            AccentPill {
                objectName: "sheetSortPill"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                text: sheet.panel && sheet.panel.reverseOrder ? "倒序" : "正序"
                icon: sheet.panel && sheet.panel.reverseOrder ? "↑" : "↓"
                onClicked: if (sheet.panel) sheet.panel.toggleOrderInSheet()
            }
        }
        ListView {
            id: tabs
            objectName: "rangeTabs"
            visible: sheet.panel !== null && sheet.panel.rangeLabels.length >= 2
            width: parent.width
            height: visible ? 40 : 0
            orientation: ListView.Horizontal
            leftMargin: 16
            rightMargin: 16
            spacing: 8
            clip: true
            model: sheet.panel ? sheet.panel.rangeLabels : []
            delegate: Rectangle {
                required property int index
                required property string modelData
                readonly property bool chosen: sheet.panel && index === sheet.panel.rangeIndex
                objectName: "rangeTab" + index
                property string text: modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: tabText.implicitWidth + 24
                height: 28
                radius: 20
                color: chosen ? "#3D8BFF" : (sheet.dark ? Qt.rgba(1, 1, 1, 0.08) : "#F2F3F5")
                Text {
                    id: tabText
                    anchors.centerIn: parent
                    text: modelData
                    textFormat: Text.PlainText
                    color: parent.chosen ? "white" : sheet.ink
                    font.pixelSize: 12
                    font.weight: parent.chosen ? Font.DemiBold : Font.Normal
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.panel.chooseRangeTab(index)
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: sheet.dark ? Qt.rgba(1, 1, 1, 0.1) : "#EEEEEE" }
    }

    GridView {
        id: grid
        objectName: "episodeSheetGrid"
        anchors { left: parent.left; right: parent.right; top: topColumn.bottom; bottom: parent.bottom
                  leftMargin: 11; rightMargin: 11; topMargin: 10 }
        clip: true
        cellWidth: width / 5
        cellHeight: (cellWidth - 10) / 1.5 + 10
        model: sheet.panel ? sheet.panel.shownRangeButtons : null
        delegate: Item {
            required property int index
            required property string name
            required property int episodeIndex
            required property bool current
            width: grid.cellWidth
            height: grid.cellHeight
            EpisodeButtonFace {
                objectName: "sheetEpisode" + episodeIndex
                anchors.fill: parent
                anchors.margins: 5
                name: parent.name
                current: parent.current
                onTapped: sheet.panel.pickEpisode(parent.name, parent.episodeIndex, true)
            }
        }
        NumberAnimation {
            id: gridScroll
            target: grid
            property: "contentY"
            easing.type: Easing.OutCubic
        }
    }
}
