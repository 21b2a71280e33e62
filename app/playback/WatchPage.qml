import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame

// The watch page "/kan": loads the video's detail into playback lines and
// shows the lines as chips and the episodes of the current line as a grid.
// While nothing is loaded it shows the loading view; when nothing could be
// loaded, the no-data view with its retry button.
RoutePage {
    id: page
    objectName: "watchPage"

    property var session: null
    property var info: null

    readonly property bool hasLines: session !== null && session.lineCount > 0
    readonly property bool noData: session !== null && session.noData

    Component.onCompleted: session = Controllers.ensure("PlaySessionController", routeId)
    // The info header exists once lines are shown; its start reads the flag
    // of the video that was loaded.
    onHasLinesChanged: if (hasLines && info === null) info = Controllers.ensure("VideoInfoController", routeId)

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            BackButton {}
            Label {
                objectName: "watchTitle"
                Layout.fillWidth: true
                text: page.session && !page.noData ? page.session.videoName : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 17
                font.bold: true
            }
            ToolButton {
                objectName: "favouriteButton"
                visible: page.hasLines
                text: page.info && page.info.favouriteFlag ? "\u2605" : "\u2606"
                font.pixelSize: 22
                onClicked: page.info.toggleFavourite()
            }
        }
    }

    LoadingView {
        visible: !page.hasLines && !page.noData
    }

    // Nothing could be loaded.
    Column {
        objectName: "noDataView"
        anchors.centerIn: parent
        spacing: 16
        visible: page.noData
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "暂无数据"
            font.pixelSize: 16
            opacity: 0.7
        }
        Button {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "重试一下"
            onClicked: page.session.retry()
        }
    }

    ColumnLayout {
        objectName: "detailView"
        anchors.fill: parent
        spacing: 0
        visible: page.hasLines

        // Where the player goes: the current episode and its address.
        Rectangle {
            objectName: "playerArea"
            Layout.fillWidth: true
            Layout.preferredHeight: width * 9 / 16
            color: "#101010"
            Column {
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 8
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    font.pixelSize: 18
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: page.session ? page.session.episodeName : ""
                }
                Label {
                    objectName: "playAddress"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: "#b0b0b0"
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    text: page.session ? page.session.playAddress : ""
                }
            }
        }

        // Video name and source.
        Column {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 4
            Label {
                width: parent.width
                text: page.session ? page.session.videoName : ""
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                width: parent.width
                text: page.session ? "来源：" + page.session.sourceName : ""
                textFormat: Text.PlainText
                opacity: 0.7
                elide: Text.ElideRight
            }
        }

        Label {
            Layout.leftMargin: 12
            text: "线路"
            font.bold: true
        }

        // One chip per line; the current line is selected.
        Flow {
            objectName: "lineChips"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Repeater {
                model: page.session ? page.session.lineLabels : []
                delegate: Button {
                    required property int index
                    required property string modelData
                    objectName: "lineChip" + index
                    text: modelData
                    checkable: true
                    checked: page.session && index === page.session.lineIndex
                    highlighted: checked
                    onClicked: page.session.selectLine(index)
                }
            }
        }

        Label {
            Layout.leftMargin: 12
            text: page.session ? "选集（" + page.session.episodeNames.length + "）" : "选集"
            font.bold: true
        }

        // The episodes of the current line.
        GridView {
            id: episodeGrid
            objectName: "episodeGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            clip: true
            cellWidth: Math.floor(width / Math.max(1, Math.floor(width / 88)))
            cellHeight: 48
            model: page.session ? page.session.episodeNames : []
            delegate: Item {
                required property int index
                required property string modelData
                width: episodeGrid.cellWidth
                height: episodeGrid.cellHeight
                Button {
                    objectName: "episode" + index
                    anchors.fill: parent
                    anchors.margins: 4
                    text: modelData
                    highlighted: page.session && index === page.session.episodeIndex
                    onClicked: page.session.selectEpisode(index)
                    contentItem: Label {
                        text: parent.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.bold: parent.highlighted
                        color: parent.highlighted ? "#1565c0" : palette.buttonText
                    }
                }
            }
        }
    }
}
