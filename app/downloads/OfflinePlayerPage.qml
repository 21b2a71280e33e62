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
        id: offlinePlayer
        objectName: "offlinePlayer"
        onSpeedSheetRequested: speedSheet.visible = true
    }
    property bool listOpenedOnce: false

    Component.onCompleted: offlinePlayer.open(routeArgs.tasks || [], routeArgs.dramaName || "")
    Component.onDestruction: offlinePlayer.dispose()

    Connections {
        target: offlinePlayer
        // The portrait episode list opens once when loading has finished;
        // after that "收起" and "选集" decide.
        function onChanged() {
            if (!offlinePlayer.loading && !page.listOpenedOnce && !offlinePlayer.fullscreen) {
                page.listOpenedOnce = true
                Qt.callLater(function() { offlinePlayer.episodePanelOpen = true })
            }
        }
    }

    // Loading
    Column {
        anchors.centerIn: parent
        visible: offlinePlayer.loading
        spacing: 10
        BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: offlinePlayer.loading }
        Text { text: "加载中..."; color: "white"; textFormat: Text.PlainText }
    }

    // Video area: 220 high below the top safe area in portrait, the whole
    // screen in fullscreen.
    Item {
        id: videoArea
        objectName: "offlineVideoArea"
        visible: !offlinePlayer.loading
        x: 0; y: offlinePlayer.fullscreen ? 0 : ScreenMetrics.safeTop
        width: parent.width
        height: offlinePlayer.fullscreen ? parent.height : 220
        VideoSurface { anchors.fill: parent; player: offlinePlayer.player; fillMode: VideoSurface.Fit }
        BusyIndicator { objectName: "offlineVideoBusy"; anchors.centerIn: parent; running: !offlinePlayer.initialised && !offlinePlayer.failed; visible: running }
        // A start that failed says why where the picture would be.
        Text {
            objectName: "offlineVideoFailure"
            visible: offlinePlayer.failed
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            text: offlinePlayer.failureText
            color: "white"
            font.pixelSize: 14
            textFormat: Text.PlainText
        }
        MouseArea {
            anchors.fill: parent
            pressAndHoldInterval: 500
            onClicked: offlinePlayer.tapVideo()
            onPressAndHold: offlinePlayer.startLongPress()
            onReleased: offlinePlayer.endLongPress()
            onCanceled: offlinePlayer.endLongPress()
        }

        // Controls
        Rectangle {
            anchors.fill: parent
            visible: offlinePlayer.controlsVisible && offlinePlayer.initialised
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
                        visible: modelData !== "full" || !offlinePlayer.fullscreen
                        text: modelData === "back10" ? "⟲10"
                            : modelData === "play" ? (offlinePlayer.playing ? "❚❚" : "▶")
                            : modelData === "fwd10" ? "10⟳"
                            : modelData === "speed" ? offlinePlayer.speedText : "全屏"
                        color: "white"
                        font.pixelSize: modelData === "play" && offlinePlayer.fullscreen ? 34 : 22
                        textFormat: Text.PlainText
                        MouseArea {
                            anchors.fill: parent; anchors.margins: -8
                            onClicked: {
                                if (modelData === "back10") offlinePlayer.seekBy(-10000)
                                else if (modelData === "fwd10") offlinePlayer.seekBy(10000)
                                else if (modelData === "play") offlinePlayer.togglePlayPause()
                                else if (modelData === "speed") offlinePlayer.showSpeedSheet()
                                else offlinePlayer.toggleFullscreen()
                            }
                        }
                    }
                }
            }
            // Top bar in fullscreen, over a shade fading from dark to clear
            Rectangle {
                visible: offlinePlayer.fullscreen
                anchors { top: parent.top; left: parent.left; right: parent.right }
                height: 96
                gradient: Gradient {
                    GradientStop { position: 0; color: "#99000000" }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Row {
                visible: offlinePlayer.fullscreen
                anchors { top: parent.top; left: parent.left; right: parent.right; margins: 16 }
                spacing: 12
                Text {
                    text: "‹"; color: "white"; font.pixelSize: 28; textFormat: Text.PlainText
                    MouseArea { objectName: "offlineFullscreenBack"; anchors.fill: parent; anchors.margins: -8; onClicked: offlinePlayer.toggleFullscreen() }
                }
                Column {
                    width: parent.width - 120
                    Text { width: parent.width; text: offlinePlayer.dramaName; color: "white"; font.pixelSize: 16; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; textFormat: Text.PlainText }
                    Text { text: offlinePlayer.currentEpisode; color: "#CCFFFFFF"; font.pixelSize: 13; textFormat: Text.PlainText }
                }
                Rectangle {
                    width: 56; height: 28; radius: 14; color: "#33FFFFFF"
                    Text { anchors.centerIn: parent; text: "选集"; color: "white"; textFormat: Text.PlainText }
                    MouseArea { objectName: "offlineFullscreenEpisodes"; anchors.fill: parent; onClicked: offlinePlayer.toggleEpisodePanel() }
                }
            }
            // In fullscreen the row keeps inside the safe area (a notch or a
            // home indicator on the long sides).
            Row {
                objectName: "offlineSliderRow"
                anchors {
                    left: parent.left; right: parent.right; bottom: parent.bottom
                    leftMargin: 10 + (offlinePlayer.fullscreen ? ScreenMetrics.safeLeft : 0)
                    rightMargin: 10 + (offlinePlayer.fullscreen ? ScreenMetrics.safeRight : 0)
                    bottomMargin: 10 + (offlinePlayer.fullscreen ? ScreenMetrics.safeBottom : 0)
                }
                spacing: 8
                Text { anchors.verticalCenter: parent.verticalCenter; text: offlinePlayer.positionText; color: "white"; font.pixelSize: 12; textFormat: Text.PlainText }
                Slider {
                    id: slider
                    objectName: "offlineSlider"
                    width: parent.width - 110
                    from: 0; to: Math.max(1, Math.floor(offlinePlayer.durationMs / 1000))
                    value: Math.min(to, Math.max(0, Math.floor(offlinePlayer.positionMs / 1000)))
                    onMoved: offlinePlayer.seekTo(Math.floor(value) * 1000)
                }
                Text { anchors.verticalCenter: parent.verticalCenter; text: offlinePlayer.durationText; color: "white"; font.pixelSize: 12; textFormat: Text.PlainText }
            }
        }
    }

    // Portrait: names, the "选集" pill and the episode list.
    Rectangle {
        visible: !offlinePlayer.loading && !offlinePlayer.fullscreen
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
                    Text { width: parent.width; text: offlinePlayer.dramaName; color: Theme.ink; font.pixelSize: 17; font.weight: Font.DemiBold; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; textFormat: Text.PlainText }
                    Text { text: offlinePlayer.currentEpisode; color: Theme.softInk; font.pixelSize: 13; textFormat: Text.PlainText }
                }
                Rectangle {
                    objectName: "episodePill"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: 64; height: 28; radius: 14; color: Theme.accentSoft
                    Text { anchors.centerIn: parent; text: "选集 " + (offlinePlayer.episodePanelOpen ? "▴" : "▾"); color: Theme.accent; textFormat: Text.PlainText }
                    MouseArea { anchors.fill: parent; onClicked: offlinePlayer.toggleEpisodePanel() }
                }
            }
            Column {
                visible: offlinePlayer.episodePanelOpen
                width: parent.width
                height: 300
                Item {
                    width: parent.width; height: 32
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "全部剧集"; color: Theme.ink; font.pixelSize: 15; textFormat: Text.PlainText }
                    Text {
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: "收起"; color: Theme.accent; textFormat: Text.PlainText
                        MouseArea { objectName: "collapseList"; anchors.fill: parent; anchors.margins: -8; onClicked: offlinePlayer.episodePanelOpen = false }
                    }
                }
                Loader { width: parent.width; height: 268; sourceComponent: episodeGrid }
            }
        }
    }

    // Fullscreen side panel
    Rectangle {
        visible: offlinePlayer.fullscreen && offlinePlayer.episodePanelOpen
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
                MouseArea { objectName: "offlinePanelClose"; anchors.fill: parent; anchors.margins: -8; onClicked: { offlinePlayer.episodePanelOpen = false; offlinePlayer.showControls() } }
            }
        }
        Loader { anchors { top: panelHeader.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 } sourceComponent: episodeGrid }
    }

    Component {
        id: episodeGrid
        GridView {
            id: episodeGridView
            objectName: "offlineEpisodeGrid"
            clip: true
            cellWidth: width / 4
            cellHeight: (cellWidth - 10) / 2.2 + 10
            model: offlinePlayer.episodes
            delegate: Item {
                width: episodeGridView.cellWidth; height: episodeGridView.cellHeight
                Rectangle {
                    anchors { fill: parent; rightMargin: 10; bottomMargin: 10 }
                    radius: 6
                    color: modelData.current ? Theme.accent : (offlinePlayer.fullscreen ? "#33FFFFFF" : Theme.chip)
                    Text {
                        anchors.fill: parent; anchors.margins: 2
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        text: modelData.name; elide: Text.ElideRight; font.pixelSize: 12
                        font.bold: modelData.current
                        color: modelData.current ? "white" : (offlinePlayer.fullscreen ? "white" : Theme.ink)
                        textFormat: Text.PlainText
                    }
                    Rectangle {
                        visible: modelData.marked
                        anchors { top: parent.top; right: parent.right; margins: 4 }
                        width: 6; height: 6; radius: 3; color: Theme.accent
                    }
                    MouseArea { anchors.fill: parent; onClicked: offlinePlayer.switchEpisode(index) }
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
                        model: offlinePlayer.speeds
                        Rectangle {
                            objectName: "offlineSpeedChip" + index
                            width: 62; height: 32; radius: 16
                            color: Math.abs(modelData.value - offlinePlayer.speed) < 0.001 ? Theme.accent : Theme.chip
                            Text { anchors.centerIn: parent; text: modelData.label; color: Math.abs(modelData.value - offlinePlayer.speed) < 0.001 ? "white" : Theme.ink; textFormat: Text.PlainText }
                            MouseArea { anchors.fill: parent; onClicked: { offlinePlayer.setSpeed(modelData.value); speedSheet.visible = false } }
                        }
                    }
                }
            }
        }
    }
}
