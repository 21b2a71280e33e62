import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// Under the player in portrait: the "详情" row with the danmaku send button
// and toggle, the video info header (with the parse-interface card over it
// while it is shown), then the line chips with a help button, the "选集" row
// with its three pills and the horizontal episode strip. While the detail
// is still loading, only a spinner.
Rectangle {
    id: root
    objectName: "videoDetailPanel"

    property int routeId: 0
    property var panel: null     // DetailPanelController
    property var danmaku: null   // DanmakuController

    readonly property bool dark: Theme.isDark
    readonly property color ink: dark ? "#F0F1F5" : "#1B1C22"
    readonly property color softInk: dark ? "#9EA1AF" : Theme.faintInk
    readonly property color divider: dark ? Qt.rgba(1, 1, 1, 0.08) : "#ECEDF1"
    readonly property bool hasLines: PlayerGlobals.lineLabels.length > 0
    readonly property bool loading: !hasLines && !PlayerGlobals.noDetailData

    color: dark ? "#121212" : "#FFFFFF"

    Component.onCompleted: {
        panel = Controllers.ensure("DetailPanelController", routeId)
        danmaku = Controllers.find("DanmakuController")
    }

    LoadingView {
        visible: root.loading
    }

    Loader {
        anchors.fill: parent
        active: !root.loading
        sourceComponent: body
    }

    Component {
        id: body
        Item {
            // 1. header row
            Item {
                id: headerRow
                width: parent.width
                height: 44
                Text {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "详情"
                    color: "#3D8BFF"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Row {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 120
                    height: 36
                    Rectangle {
                        objectName: "sendDanmakuButton"
                        width: 84
                        height: 36
                        radius: 18
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: "#3D8BFF" }
                            GradientStop { position: 1.0; color: "#6DB9FF" }
                        }
                        Text {
                            anchors.centerIn: parent
                            text: "发弹幕"
                            color: "white"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: if (root.panel) root.panel.openDanmakuComposer()
                        }
                    }
                    Rectangle {
                        objectName: "danmakuToggle"
                        readonly property bool shown: root.danmaku !== null && root.danmaku.danmakuShown
                        width: 36
                        height: 36
                        radius: 18
                        color: "transparent"
                        border.width: 1
                        border.color: "#3D8BFF"
                        Text {
                            anchors.centerIn: parent
                            text: "弹"
                            color: parent.shown ? "#3D8BFF" : "#9E9E9E"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (root.danmaku === null)
                                    root.danmaku = Controllers.find("DanmakuController")
                                if (root.danmaku)
                                    root.danmaku.danmakuShown = !root.danmaku.danmakuShown
                            }
                        }
                    }
                }
            }
            Rectangle { id: headerDivider; anchors.top: headerRow.bottom; width: parent.width; height: 1; color: root.divider }

            // 2. info header with the parse card over it
            VideoInfoHeader {
                id: infoHeader
                anchors { top: headerDivider.bottom; left: parent.left; right: parent.right }
                height: implicitHeight
                routeId: root.routeId
            }
            Item {
                objectName: "parseCard"
                anchors { top: infoHeader.top; left: parent.left; right: parent.right; leftMargin: 12; rightMargin: 12 }
                height: 150
                z: 2
                opacity: root.panel && root.panel.parseListVisible ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: root.dark ? "#1E1E1E" : "#FFFFFF"
                }
                ParsePicker {
                    anchors.fill: parent
                    routeId: root.routeId
                }
            }

            // 3. the body
            Flickable {
                id: mainList
                objectName: "detailMainList"
                anchors { top: infoHeader.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
                contentWidth: width
                contentHeight: bodyColumn.height + 16
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                onContentYChanged: if (root.panel) root.panel.setMainListOffset(contentY)

                Column {
                    id: bodyColumn
                    width: parent.width
                    Item {
                        width: parent.width
                        height: 30
                        ListView {
                            id: lineChips
                            objectName: "lineChips"
                            anchors { left: parent.left; right: lineHelp.left; rightMargin: 8; top: parent.top; bottom: parent.bottom }
                            leftMargin: 12
                            orientation: ListView.Horizontal
                            spacing: 8
                            clip: true
                            model: root.panel ? root.panel.lineChips : []
                            delegate: Rectangle {
                                required property int index
                                required property var modelData
                                objectName: "lineChip" + index
                                property string text: modelData.label
                                readonly property bool checked: index === PlayerGlobals.lineIndex
                                width: chipText.implicitWidth + 24
                                height: 30
                                radius: 20
                                color: root.dark ? Qt.rgba(1, 1, 1, 0.08) : "#F5F5F5"
                                border.width: checked ? 0 : 1
                                border.color: root.dark ? Qt.rgba(1, 1, 1, 0.15) : "#E0E0E0"
                                Rectangle {
                                    anchors.fill: parent
                                    radius: parent.radius
                                    visible: parent.checked
                                    gradient: Gradient {
                                        orientation: Gradient.Horizontal
                                        GradientStop { position: 0.0; color: "#3D8BFF" }
                                        GradientStop { position: 1.0; color: "#6DB9FF" }
                                    }
                                }
                                Text {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: parent.text
                                    textFormat: Text.PlainText
                                    color: parent.checked ? "white" : root.ink
                                    font.pixelSize: 13
                                    font.weight: parent.checked ? Font.DemiBold : Font.Normal
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: if (modelData.hasEpisodes) root.panel.switchLine(index)
                                }
                            }
                        }
                        Rectangle {
                            id: lineHelp
                            objectName: "lineHelpButton"
                            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                            width: 26; height: 26; radius: 13
                            color: root.dark ? Qt.rgba(1, 1, 1, 0.08) : "#EEF4FF"
                            Text { anchors.centerIn: parent; text: "?"; color: "#3D8BFF"; font.pixelSize: 14; font.bold: true }
                            MouseArea { anchors.fill: parent; onClicked: root.panel.openHelp() }
                        }
                    }
                    Item { width: 1; height: 12 }
                    Item {
                        width: parent.width
                        height: 32
                        Row {
                            x: 12
                            spacing: 6
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle { width: 4; height: 16; radius: 2; color: "#3D8BFF"; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                text: "选集"
                                color: root.ink
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "episodeCountBadge"
                                text: "共 " + (root.panel ? root.panel.episodeCount : 0) + " 集"
                                color: root.softInk
                                font.pixelSize: 12
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Row {
                            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                            spacing: 8
                            AccentPill {
                                objectName: "parsePill"
                                text: "解析"
                                onClicked: { const p = Controllers.find("ParseController"); if (p) p.showParsePicker() }
                            }
                            AccentPill {
                                objectName: "sortPill"
                                text: root.panel && root.panel.reverseOrder ? "倒序" : "正序"
                                icon: root.panel && root.panel.reverseOrder ? "↑" : "↓"
                                onClicked: root.panel.toggleEpisodeOrder()
                            }
                            AccentPill {
                                objectName: "allEpisodesPill"
                                text: "全部"
                                icon: "☰"
                                onClicked: root.panel.showAllEpisodesSheet()
                            }
                        }
                    }
                    Item { width: 1; height: 8 }
                    Rectangle { width: parent.width; height: 1; color: root.divider }
                    Item { width: 1; height: 10 }
                    ListView {
                        id: strip
                        objectName: "episodeStrip"
                        width: parent.width
                        height: 48
                        leftMargin: 12
                        rightMargin: 4
                        orientation: ListView.Horizontal
                        clip: true
                        model: root.panel ? root.panel.stripButtons : null
                        Component.onCompleted: if (root.panel) { root.panel.stripAttached = true; root.panel.panelBuilt() }
                        Component.onDestruction: if (root.panel) root.panel.stripAttached = false
                        onContentXChanged: if (root.panel) root.panel.setStripOffset(contentX - originX)
                        delegate: Item {
                            required property string name
                            required property int episodeIndex
                            required property bool current
                            width: 68
                            height: 48
                            EpisodeButtonFace {
                                objectName: "episode" + episodeIndex
                                property bool checked: current
                                width: 60
                                height: 48
                                name: parent.name
                                current: parent.current
                                onTapped: root.panel.pickEpisode(parent.name, parent.episodeIndex, false)
                            }
                        }
                        NumberAnimation {
                            id: stripScroll
                            target: strip
                            property: "contentX"
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                        }
                        function scrollTo(offset, ms) {
                            const max = Math.max(0, strip.contentWidth + strip.leftMargin + strip.rightMargin - strip.width)
                            stripScroll.to = strip.originX - strip.leftMargin + Math.max(0, Math.min(offset, max))
                            stripScroll.duration = ms
                            stripScroll.restart()
                        }
                        Connections {
                            target: root.panel
                            function onStripScrollRequested(offset, durationMs) { strip.scrollTo(offset, durationMs) }
                            function onScrollRequested(index, animationMs) { strip.scrollTo(root.panel.stripOffsetFor(index), animationMs) }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "backToTopButton"
                visible: root.panel !== null && root.panel.backToTopVisible
                anchors { right: parent.right; rightMargin: 20; bottom: parent.bottom; bottomMargin: 30 }
                width: 44; height: 44; radius: 22
                color: "#3D8BFF"
                Text { anchors.centerIn: parent; text: "↑"; color: "white"; font.pixelSize: 20; font.bold: true }
                MouseArea { anchors.fill: parent; onClicked: mainList.contentY = 0 }
            }
        }
    }
}
