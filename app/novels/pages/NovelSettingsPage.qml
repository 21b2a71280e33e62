import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Novels

// 设置 of the novel section: the chapter-cache queue, clearing the data, the
// reading settings, and the about block with sharing, the fan group and the
// three legal texts.
Page {
    id: page
    objectName: "novelSettingsPage"
    property int routeId: -1
    property var routeArgs: ({})
    background: Rectangle { color: Theme.isDark ? "#121212" : "#F2F3F7" }

    NovelSettingsState { id: novelSettings; objectName: "novelSettingsState" }

    component Section: Column {
        id: sectionColumn
        property string title
        property string icon
        default property alias content: cardBody.data
        width: parent ? parent.width : 0
        spacing: 8
        Row {
            x: 6
            spacing: 6
            NovelIcon { kind: sectionColumn.icon; color: Theme.accent; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
            Text { text: sectionColumn.title; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 13; font.weight: Font.Medium; anchors.verticalCenter: parent.verticalCenter }
        }
        Rectangle {
            width: parent.width
            height: cardBody.childrenRect.height
            radius: 16
            color: Theme.card
            border.color: Theme.cardBorder
            clip: true
            Column { id: cardBody; width: parent.width }
        }
    }

    component Tile: Item {
        id: tile
        property string icon
        property string title
        property string subtitle: ""
        property color tint: Theme.accent
        property bool hairline: false
        signal tapped()
        width: parent ? parent.width : 0
        height: subtitle.length > 0 ? 64 : 56
        Rectangle {
            id: badge
            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
            width: 36; height: 36; radius: 10
            color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 0.14)
            NovelIcon { anchors.centerIn: parent; kind: tile.icon; color: tile.tint; width: 18; height: 18 }
        }
        Column {
            anchors { left: badge.right; leftMargin: 12; right: chevron.left; verticalCenter: parent.verticalCenter }
            Text { text: tile.title; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 15 }
            Text { visible: tile.subtitle.length > 0; text: tile.subtitle; textFormat: Text.PlainText; color: Theme.faintInk; font.pixelSize: 12 }
        }
        NovelIcon { id: chevron; kind: "chevron"; color: Theme.faintInk; width: 16; height: 16; anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter } }
        Rectangle { visible: tile.hairline; anchors { left: parent.left; leftMargin: 62; right: parent.right; top: parent.top } height: 0.5; color: Theme.divider }
        MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.height + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: body
            x: 16; y: 16 + ScreenMetrics.safeTop
            width: Math.min(parent.width - 32, 720)
            spacing: 18
            Row {
                spacing: 8
                NovelIcon { kind: "gear"; color: Theme.ink; width: 24; height: 24; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "设置"; textFormat: Text.PlainText; color: Theme.ink; font.pixelSize: 24; font.weight: Font.Bold }
            }
            Section {
                title: "下载管理"; icon: "download"
                ChapterCacheQueueList { width: parent.width }
            }
            Section {
                title: "数据缓存"; icon: "database"
                Tile {
                    objectName: "clearDataTile"
                    icon: "trash"; title: "数据库"; subtitle: "点击清空书源和书籍缓存"; tint: Theme.danger
                    onTapped: novelSettings.clearData()
                }
            }
            Section {
                title: "阅读设置"; icon: "font"
                ReadingSettingsList { objectName: "novelReadingSettings"; width: parent.width }
            }
            Section {
                title: "关于我们"; icon: "info"
                Tile { objectName: "shareTile"; icon: "share"; title: "分享软件"; onTapped: novelSettings.share() }
                Tile { objectName: "fanGroupTile"; icon: "send"; title: "TG粉丝群"; hairline: true; onTapped: novelSettings.openFanGroupLink() }
                Tile { objectName: "userAgreementTile"; icon: "doc"; title: "用户协议"; hairline: true; onTapped: novelSettings.showLegalText(NovelSettingsState.UserAgreement) }
                Tile { objectName: "privacyTile"; icon: "shield"; title: "隐私协议"; hairline: true; onTapped: novelSettings.showLegalText(NovelSettingsState.PrivacyPolicy) }
                Tile { objectName: "disclaimerTile"; icon: "info"; title: "免责声明"; hairline: true; onTapped: novelSettings.showLegalText(NovelSettingsState.Disclaimer) }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "云笺·阅读 · 用心做阅读"
                textFormat: Text.PlainText
                color: Theme.faintInk
                font.pixelSize: 12
            }
        }
    }
}
