import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// Under the player: the video's name and source with the favourite star, the
// lines as chips and the episodes of the current line as a grid. The current
// line and episode are filled with the blue gradient. While the detail is
// still loading, a spinner.
Rectangle {
    id: root
    objectName: "videoDetailPanel"

    property int routeId: 0
    property var panel: null   // DetailPanelController
    property var info: null    // VideoInfoController

    readonly property bool dark: Theme.isDark
    readonly property color ink: dark ? "#F0F1F5" : "#1B1C22"
    readonly property color softInk: dark ? "#9EA1AF" : "#7A7D8A"
    readonly property color chip: dark ? "#24252F" : "#FFFFFF"
    readonly property bool hasLines: PlayerGlobals.lineLabels.length > 0

    color: dark ? "#121212" : "#F2F3F7"

    Component.onCompleted: {
        panel = Controllers.ensure("DetailPanelController", routeId)
        if (hasLines)
            info = Controllers.ensure("VideoInfoController", routeId)
    }
    // The favourite flag is read for the video that was loaded.
    onHasLinesChanged: if (hasLines && info === null) info = Controllers.ensure("VideoInfoController", routeId)

    function session() { return Controllers.find("PlaySessionController") }

    Connections {
        target: root.panel
        ignoreUnknownSignals: true
        function onScrollRequested(index, animationMs) { root.scrollToEpisode(index, animationMs) }
    }

    function scrollToEpisode(index, animationMs) {
        if (index < 0 || index >= episodeGrid.count)
            return
        const from = episodeGrid.contentY
        episodeGrid.positionViewAtIndex(index, GridView.Center)
        const to = episodeGrid.contentY
        if (animationMs > 0 && from !== to) {
            episodeGrid.contentY = from
            scrollAnimation.to = to
            scrollAnimation.duration = animationMs
            scrollAnimation.restart()
        }
    }

    LoadingView {
        visible: !root.hasLines
    }

    Column {
        id: header
        visible: root.hasLines
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 10

        Row {
            width: parent.width
            spacing: 8
            Column {
                width: parent.width - favourite.width - parent.spacing
                spacing: 4
                Text {
                    objectName: "detailTitle"
                    width: parent.width
                    text: PlayerGlobals.videoName
                    color: root.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Text {
                    width: parent.width
                    text: "来源：" + PlayerGlobals.sourceName
                    color: root.softInk
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
            Text {
                id: favourite
                objectName: "favouriteButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                horizontalAlignment: Text.AlignHCenter
                text: root.info && root.info.favouriteFlag ? "\u2605" : "\u2606"
                color: root.info && root.info.favouriteFlag ? "#FFB300" : root.softInk
                font.pixelSize: 24
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: if (root.info) root.info.toggleFavourite()
                }
            }
        }

        Text {
            text: "线路"
            color: root.ink
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }

        // one chip per line; the current one selected
        Flow {
            objectName: "lineChips"
            width: parent.width
            spacing: 8
            Repeater {
                model: PlayerGlobals.lineLabels
                delegate: SelectableChip {
                    required property int index
                    required property string modelData
                    objectName: "lineChip" + index
                    text: modelData
                    checked: index === PlayerGlobals.lineIndex
                    width: Math.min(implicitWidth, header.width)
                    onClicked: { const s = root.session(); if (s) s.selectLine(index) }
                }
            }
        }

        Text {
            text: "选集（" + PlayerGlobals.episodeNames.length + "）"
            color: root.ink
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }

    // the episodes of the current line
    GridView {
        id: episodeGrid
        objectName: "episodeGrid"
        visible: root.hasLines
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom
                  leftMargin: 8; rightMargin: 8; topMargin: 6 }
        clip: true
        cellWidth: Math.floor(width / Math.max(1, Math.floor(width / 88)))
        cellHeight: 48
        model: PlayerGlobals.episodeNames
        onContentYChanged: if (root.panel) root.panel.setStripOffset(contentY - originY)
        delegate: Item {
            required property int index
            required property string modelData
            width: episodeGrid.cellWidth
            height: episodeGrid.cellHeight
            SelectableChip {
                objectName: "episode" + index
                anchors.fill: parent
                anchors.margins: 4
                text: modelData
                checked: index === PlayerGlobals.episodeIndex
                onClicked: { const s = root.session(); if (s) s.selectEpisode(index) }
            }
        }
        NumberAnimation {
            id: scrollAnimation
            target: episodeGrid
            property: "contentY"
            easing.type: Easing.OutCubic
        }
    }

    // A rounded chip; the selected one is filled with the blue gradient and
    // white semi-bold text.
    component SelectableChip: Rectangle {
        id: chip
        property string text
        property bool checked: false
        signal clicked()

        implicitWidth: label.implicitWidth + 28
        implicitHeight: 36
        radius: 8
        color: root.chip
        border.width: checked ? 0 : 1
        border.color: root.dark ? "#30323D" : "#E3E5EC"
        opacity: tap.pressed ? 0.8 : 1

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: chip.checked
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#3D8BFF" }
                GradientStop { position: 1.0; color: "#6DB9FF" }
            }
        }

        Text {
            id: label
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            text: chip.text
            color: chip.checked ? "white" : root.ink
            font.pixelSize: 14
            font.weight: chip.checked ? Font.DemiBold : Font.Normal
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        MouseArea {
            id: tap
            anchors.fill: parent
            onClicked: chip.clicked()
        }
    }
}
