import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback
import Yunjian.Downloads

// Plays downloaded episodes of one video. Arguments: tasks (the task maps of
// the video's completed downloads) and dramaName.
Rectangle {
    id: page
    objectName: "offlinePlayerPage"
    property int routeId: 0
    property var routeArgs: ({})
    color: "black"

    OfflinePlayerController {
        id: player
        objectName: "offlinePlayer"
        onSpeedSheetRequested: speedSheet.visible = true
    }
    property bool listOpenedOnce: false

    Component.onCompleted: player.open(routeArgs.tasks || [], routeArgs.dramaName || "")
    Component.onDestruction: player.dispose()

    Connections {
        target: player
        // The portrait episode list opens once when loading has finished;
        // after that "收起" and "选集" decide.
        function onChanged() {
            if (!player.loading && !page.listOpenedOnce && !player.fullscreen) {
                page.listOpenedOnce = true
                Qt.callLater(function() { player.episodePanelOpen = true })
            }
        }
    }

    // Loading
    Column {
        anchors.centerIn: parent
        visible: player.loading
        spacing: 10
        BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: player.loading }
        Text { text: "加载中..."; color: "white"; textFormat: Text.PlainText }
    }

    // Video area: 220 high below the top safe area in portrait, the whole
    // screen in fullscreen.
    Item {
        id: videoArea
        objectName: "offlineVideoArea"
        visible: !player.loading
        x: 0; y: player.fullscreen ? 0 : ScreenMetrics.safeTop
        width: parent.width
        height: player.fullscreen ? parent.height : 220
        VideoSurface { anchors.fill: parent; player: player.player; fillMode: VideoSurface.Fit }
        BusyIndicator { objectName: "offlineVideoBusy"; anchors.centerIn: parent; running: !player.initialised && !player.failed; visible: running }
        // A start that failed says why where the picture would be.
        Text {
            objectName: "offlineVideoFailure"
            visible: player.failed
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            text: player.failureText
            color: "white"
            font.pixelSize: 14
            textFormat: Text.PlainText
        }
        MouseArea {
            anchors.fill: parent
            pressAndHoldInterval: 500
            onClicked: player.tapVideo()
            onPressAndHold: player.startLongPress()
            onReleased: player.endLongPress()
            onCanceled: player.endLongPress()
        }

        // Controls
        Rectangle {
            anchors.fill: parent
            visible: player.controlsVisible && player.initialised
            color: "#80000000"
            Row {
                anchors.centerIn: parent
                spacing: 28
                // A fixed set of buttons: only their labels follow the
                // player, so a tap never rebuilds the button it lands on.
                Repeater {
                    model: ["back10", "play", "fwd10", "speed", "full"]
                    Text {
                        objectName: "offlineControl_" + modelData
                        visible: modelData !== "full" || !player.fullscreen
                        text: modelData === "back10" ? "⟲10"
                            : modelData === "play" ? (player.playing ? "❚❚" : "▶")
                            : modelData === "fwd10" ? "10⟳"
                            : modelData === "speed" ? player.speedText : "全屏"
                        color: "white"
                        font.pixelSize: modelData === "play" && player.fullscreen ? 34 : 22
                        textFormat: Text.PlainText
                        MouseArea {
                            anchors.fill: parent; anchors.margins: -8
                            onClicked: {
                                if (modelData === "back10") player.seekBy(-10000)
                                else if (modelData === "fwd10") player.seekBy(10000)
                                else if (modelData === "play") player.togglePlayPause()
                                else if (modelData === "speed") player.showSpeedSheet()
                                else player.toggleFullscreen()
                            }
                        }
                    }
                }
            }
            // Top bar in fullscreen, over a shade fading from dark to clear
            Rectangle {
                visible: player.fullscreen
                anchors { top: parent.top; left: parent.left; right: parent.right }
                height: 96
                gradient: Gradient {
                    GradientStop { position: 0; color: "#99000000" }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Row {
                visible: player.fullscreen
                anchors { top: parent.top; left: parent.left; right: parent.right; margins: 16 }
                spacing: 12
                Text {
                    text: "‹"; color: "white"; font.pixelSize: 28; textFormat: Text.PlainText
                    MouseArea { objectName: "offlineFullscreenBack"; anchors.fill: parent; anchors.margins: -8; onClicked: player.toggleFullscreen() }
                }
                Column {
                    width: parent.width - 120
                    Text { width: parent.width; text: player.dramaName; color: "white"; font.pixelSize: 16; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; textFormat: Text.PlainText }
                    Text { text: player.currentEpisode; color: "#CCFFFFFF"; font.pixelSize: 13; textFormat: Text.PlainText }
                }
                Rectangle {
                    width: 56; height: 28; radius: 14; color: "#33FFFFFF"
                    Text { anchors.centerIn: parent; text: "选集"; color: "white"; textFormat: Text.PlainText }
                    MouseArea { objectName: "offlineFullscreenEpisodes"; anchors.fill: parent; onClicked: player.toggleEpisodePanel() }
                }
            }
            // In fullscreen the row keeps inside the safe area (a notch or a
            // home indicator on the long sides).
            Row {
                objectName: "offlineSliderRow"
                anchors {
                    left: parent.left; right: parent.right; bottom: parent.bottom
                    leftMargin: 10 + (player.fullscreen ? ScreenMetrics.safeLeft : 0)
                    rightMargin: 10 + (player.fullscreen ? ScreenMetrics.safeRight : 0)
                    bottomMargin: 10 + (player.fullscreen ? ScreenMetrics.safeBottom : 0)
                }
                spacing: 8
                Text { anchors.verticalCenter: parent.verticalCenter; text: player.positionText; color: "white"; font.pixelSize: 12; textFormat: Text.PlainText }
                Slider {
                    id: slider
                    objectName: "offlineSlider"
                    width: parent.width - 110
                    from: 0; to: Math.max(1, Math.floor(player.durationMs / 1000))
                    value: Math.min(to, Math.max(0, Math.floor(player.positionMs / 1000)))
                    onMoved: player.seekTo(Math.floor(value) * 1000)
                }
                Text { anchors.verticalCenter: parent.verticalCenter; text: player.durationText; color: "white"; font.pixelSize: 12; textFormat: Text.PlainText }
            }
        }
    }

    // Portrait: names, the "选集" pill and the episode list.
    Rectangle {
        visible: !player.loading && !player.fullscreen
        anchors { top: videoArea.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        color: Theme.page
        Column {
            anchors { fill: parent; margins: 14 }
            spacing: 10
            Item {
                width: parent.width; height: names.implicitHeight
                Column {
                    id: names
                    width: parent.width - 80
                    Text { width: parent.width; text: player.dramaName; color: Theme.ink; font.pixelSize: 17; font.weight: Font.DemiBold; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; textFormat: Text.PlainText }
                    Text { text: player.currentEpisode; color: Theme.softInk; font.pixelSize: 13; textFormat: Text.PlainText }
                }
                Rectangle {
                    objectName: "episodePill"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: 64; height: 28; radius: 14; color: Theme.accentSoft
                    Text { anchors.centerIn: parent; text: "选集 " + (player.episodePanelOpen ? "▴" : "▾"); color: Theme.accent; textFormat: Text.PlainText }
                    MouseArea { anchors.fill: parent; onClicked: player.toggleEpisodePanel() }
                }
            }
            Column {
                visible: player.episodePanelOpen
                width: parent.width
                height: 300
                Item {
                    width: parent.width; height: 32
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "全部剧集"; color: Theme.ink; font.pixelSize: 15; textFormat: Text.PlainText }
                    Text {
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: "收起"; color: Theme.accent; textFormat: Text.PlainText
                        MouseArea { objectName: "collapseList"; anchors.fill: parent; anchors.margins: -8; onClicked: player.episodePanelOpen = false }
                    }
                }
                Loader { width: parent.width; height: 268; sourceComponent: episodeGrid }
            }
        }
    }

    // Fullscreen side panel
    Rectangle {
        visible: player.fullscreen && player.episodePanelOpen
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        width: 280
        color: "#F0000000"
        Item {
            id: panelHeader
            width: parent.width; height: 44
            Text { anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter } text: "选集"; color: "white"; font.pixelSize: 16; textFormat: Text.PlainText }
            Text {
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                text: "✕"; color: "white"; textFormat: Text.PlainText
                MouseArea { objectName: "offlinePanelClose"; anchors.fill: parent; anchors.margins: -8; onClicked: { player.episodePanelOpen = false; player.showControls() } }
            }
        }
        Loader { anchors { top: panelHeader.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 } sourceComponent: episodeGrid }
    }

    Component {
        id: episodeGrid
        GridView {
            objectName: "offlineEpisodeGrid"
            clip: true
            cellWidth: width / 4
            cellHeight: (cellWidth - 10) / 2.2 + 10
            model: player.episodes
            delegate: Item {
                width: GridView.view.cellWidth; height: GridView.view.cellHeight
                Rectangle {
                    anchors { fill: parent; rightMargin: 10; bottomMargin: 10 }
                    radius: 6
                    color: modelData.current ? Theme.accent : (player.fullscreen ? "#33FFFFFF" : Theme.chip)
                    Text {
                        anchors.fill: parent; anchors.margins: 2
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        text: modelData.name; elide: Text.ElideRight; font.pixelSize: 12
                        font.bold: modelData.current
                        color: modelData.current ? "white" : (player.fullscreen ? "white" : Theme.ink)
                        textFormat: Text.PlainText
                    }
                    Rectangle {
                        visible: modelData.marked
                        anchors { top: parent.top; right: parent.right; margins: 4 }
                        width: 6; height: 6; radius: 3; color: Theme.accent
                    }
                    MouseArea { anchors.fill: parent; onClicked: player.switchEpisode(index) }
                }
            }
        }
    }

    // Speed sheet "播放速度"
    Rectangle {
        id: speedSheet
        objectName: "speedSheet"
        visible: false
        anchors.fill: parent
        color: Theme.scrim
        MouseArea { anchors.fill: parent; onClicked: speedSheet.visible = false }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 150; radius: 16; color: Theme.card
            MouseArea { anchors.fill: parent }
            Column {
                anchors { fill: parent; margins: 16 }
                spacing: 16
                Text { text: "播放速度"; color: Theme.ink; font.pixelSize: 17; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                Flow {
                    width: parent.width; spacing: 10
                    Repeater {
                        model: player.speeds
                        Rectangle {
                            objectName: "offlineSpeedChip" + index
                            width: 62; height: 32; radius: 16
                            color: Math.abs(modelData.value - player.speed) < 0.001 ? Theme.accent : Theme.chip
                            Text { anchors.centerIn: parent; text: modelData.label; color: Math.abs(modelData.value - player.speed) < 0.001 ? "white" : Theme.ink; textFormat: Text.PlainText }
                            MouseArea { anchors.fill: parent; onClicked: { player.setSpeed(modelData.value); speedSheet.visible = false } }
                        }
                    }
                }
            }
        }
    }
}
