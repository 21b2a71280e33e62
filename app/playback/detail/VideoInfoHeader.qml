import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The top of the detail panel: the poster with the resolution badge, the
// title with the favourite heart, the source pill, a hint, and six actions
// (help, another source, downloads, sharing, casting to a TV or a PC).
Item {
    id: infoHeader
    objectName: "videoInfoHeader"

    property int routeId: 0
    property var info: null      // VideoInfoController
    property var player: null    // PlayerController

    readonly property bool dark: Theme.isDark
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property real posterWidth: wide ? 110 : 95
    readonly property real posterHeight: wide ? 145 : 125

    implicitHeight: topRow.height + 16 + actions.height + 20

    Component.onCompleted: {
        info = Controllers.ensure("VideoInfoController", routeId)
        player = Controllers.find("PlayerController")
    }

    Item {
        id: topRow
        x: 12
        y: 12
        width: parent.width - 24
        height: infoHeader.posterHeight

        Rectangle {
            id: posterBox
            width: infoHeader.posterWidth
            height: infoHeader.posterHeight
            radius: 8
            color: infoHeader.dark ? "#2A2B33" : "#E6E8EE"
            clip: true
            NetworkPoster {
                objectName: "infoPoster"
                anchors.fill: parent
                url: PlayerGlobals.imgurl
            }
            Rectangle {
                objectName: "resolutionBadge"
                visible: badgeText.text.length > 0
                anchors { right: parent.right; bottom: parent.bottom; margins: 4 }
                width: badgeText.implicitWidth + 8
                height: badgeText.implicitHeight + 2
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.7)
                Text {
                    id: badgeText
                    objectName: "resolutionText"
                    anchors.centerIn: parent
                    // nothing is being fetched any more once every line failed
                    text: infoHeader.player && !PlayerGlobals.allLinesFailed ? infoHeader.player.resolutionText : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 9
                }
            }
        }

        Column {
            anchors { left: posterBox.right; leftMargin: 14; right: parent.right; top: parent.top }
            spacing: 0
            Row {
                width: parent.width
                spacing: 6
                Text {
                    objectName: "infoTitle"
                    width: parent.width - heart.width - parent.spacing
                    text: PlayerGlobals.videoName
                    textFormat: Text.PlainText
                    color: infoHeader.dark ? "white" : "#1B1C22"
                    font.pixelSize: infoHeader.wide ? 21 : 20
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: heart
                    objectName: "favouriteButton"
                    readonly property bool on: infoHeader.info !== null && infoHeader.info.favouriteFlag
                    text: on ? "♥" : "♡"
                    color: on ? "#FF5252" : (infoHeader.dark ? Qt.rgba(1, 1, 1, 0.54) : "#9E9E9E")
                    font.pixelSize: 22
                    anchors.verticalCenter: parent.verticalCenter
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: if (infoHeader.info) infoHeader.info.toggleFavourite()
                    }
                }
            }
            Item { width: 1; height: 30 - 8 }
            Rectangle {
                width: Math.min(sourceText.implicitWidth + 16, parent.width)
                height: 22
                radius: 11
                color: infoHeader.dark ? Qt.rgba(0.24, 0.55, 1, 0.16) : "#EAF2FF"
                Text {
                    id: sourceText
                    objectName: "sourceLabel"
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    text: infoHeader.info ? infoHeader.info.sourceLabel : ""
                    textFormat: Text.PlainText
                    color: "#3D8BFF"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Item { width: 1; height: 10 }
            Row {
                width: parent.width
                spacing: 4
                Text { text: "ⓘ"; color: "#FF9800"; font.pixelSize: 12 }
                Text {
                    width: parent.width - 16
                    text: "无法播放？点击下方按钮切换其他源"
                    color: infoHeader.dark ? Qt.rgba(1, 1, 1, 0.54) : Qt.rgba(0, 0, 0, 0.54)
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Row {
        id: actions
        anchors { left: parent.left; right: parent.right; top: topRow.bottom; topMargin: 16 }
        height: 58
        Repeater {
            model: [
                { key: "help", label: "帮助", icon: "?" },
                { key: "source", label: "切换源", icon: "⇄" },
                { key: "download", label: "下载", icon: "↓" },
                { key: "share", label: "分享", icon: "↗" },
                { key: "tv", label: "投TV", icon: "▭" },
                { key: "pc", label: "投PC", icon: "⌨" } ]
            delegate: Item {
                required property var modelData
                objectName: "infoAction_" + modelData.key
                property string label: modelData.label
                width: actions.width / 6
                height: actions.height
                Rectangle {
                    id: circle
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 38
                    height: 38
                    radius: 19
                    color: infoHeader.dark ? Qt.rgba(0.24, 0.55, 1, 0.16) : "#EEF4FF"
                    Text {
                        anchors.centerIn: parent
                        text: modelData.icon
                        color: "#3D8BFF"
                        font.pixelSize: 17
                        font.bold: true
                    }
                }
                Text {
                    anchors { top: circle.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                    text: modelData.label
                    color: infoHeader.dark ? "#D5D7DE" : "#33353D"
                    font.pixelSize: 11
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: infoHeader.act(modelData.key)
                }
            }
        }
    }

    function act(key) {
        const session = Controllers.find("PlaySessionController")
        switch (key) {
        case "help": if (info) info.openHelp(); break
        case "source": if (session) session.openSourceSearch(); break
        case "download": if (info) info.openDownloadSheet(); break
        case "share": if (info) info.shareFromDetail(); break
        case "tv": CastActions.openCastDeviceSheet(); break
        case "pc": CastActions.openCastToPcDialog(); break
        }
    }
}
