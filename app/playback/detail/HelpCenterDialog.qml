import QtQuick
import Yunjian.Platform
import Yunjian.Frame

// "帮助中心": playback tips. Version 1 (the lines row's help button): three
// tips with the emoji beside the title; version 2 (the header's "帮助"): four
// tips whose titles begin with their emoji, the last one about sharing. A tap
// outside or "知道了" closes it.
Item {
    id: dialog
    objectName: "helpCenterDialog"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property int version: routeArgs && routeArgs.version === 2 ? 2 : 1
    readonly property bool dark: Theme.isDark

    readonly property var tips: version === 1
        ? [ { emoji: "🎬", title: "播放不了", text: "首先在下方切换线路试试，如果都不能播放则返回搜索结果选择其他源" },
            { emoji: "📥", title: "下载不了", text: "大部分播放地址只支持在线观看，下载的话选择带资源站标识的源" },
            { emoji: "🔄", title: "一直不更新", text: "每个源的更新速度不一样，请重新搜索选择更新快的源" } ]
        : [ { emoji: "", title: "🎬 播放不了怎么办", text: "首先在下方切换线路试试，如果都不能播放则返回搜索结果选择其他源" },
            { emoji: "", title: "📥 下载不了怎么办", text: "大部分播放地址只支持在线观看，下载的话选择带资源站标识的源" },
            { emoji: "", title: "🔄 为何一直不更新", text: "每个源的更新速度是不一样的，如果某个源长时间不更新，请重新搜索选择更新快的源" },
            { emoji: "", title: "🔗 分享免广告", text: "点击分享按钮，分享给好友可获得免广告特权" } ]

    readonly property color ink: dark ? "#F2F3F7" : "#1B1C22"
    readonly property color soft: dark ? Qt.rgba(1, 1, 1, 0.54) : Qt.rgba(0, 0, 0, 0.54)

    implicitWidth: Math.min(ScreenMetrics.logicalScreenWidth * 0.85, ScreenMetrics.logicalScreenWidth - 80)
    implicitHeight: Math.min(card.implicitHeight, ScreenMetrics.logicalScreenHeight - 48)
    width: implicitWidth
    height: implicitHeight

    function close() { Dialogs.answer(dialog.routeId, "") }

    Rectangle {
        id: card
        anchors.fill: parent
        implicitHeight: column.implicitHeight + 32
        radius: 20
        color: dialog.dark ? "#1E1E1E" : "#FFFFFF"
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 0

            Row {
                spacing: 8
                height: 40
                Text {
                    text: "ⓘ"
                    color: "#3D8BFF"
                    font.pixelSize: 24
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "帮助中心"
                    color: dialog.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Rectangle { width: parent.width; height: 1; color: dialog.dark ? Qt.rgba(1, 1, 1, 0.1) : "#EEEEEE" }
            Item { width: 1; height: 12 }

            Column {
                width: parent.width
                spacing: dialog.version === 1 ? 10 : 12
                Repeater {
                    objectName: "helpTips"
                    model: dialog.tips
                    delegate: Rectangle {
                        id: tipCard
                        required property var modelData
                        required property int index
                        objectName: "helpTip" + index
                        property string title: modelData.title
                        property string body: modelData.text
                        width: parent.width
                        height: tipRow.implicitHeight + 24
                        radius: 12
                        color: dialog.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0.5, 0.5, 0.5, 0.05)
                        Row {
                            id: tipRow
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 10
                            Text {
                                id: emoji
                                visible: tipCard.modelData.emoji.length > 0
                                text: tipCard.modelData.emoji
                                font.pixelSize: 20
                            }
                            Column {
                                width: parent.width - (emoji.visible ? emoji.width + parent.spacing : 0)
                                spacing: dialog.version === 1 ? 2 : 6
                                Text {
                                    width: parent.width
                                    text: tipCard.title
                                    textFormat: Text.PlainText
                                    color: dialog.ink
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    width: parent.width
                                    text: tipCard.body
                                    textFormat: Text.PlainText
                                    color: dialog.soft
                                    font.pixelSize: 12
                                    lineHeight: dialog.version === 2 ? 1.4 : 1.0
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 16 }
            Rectangle {
                objectName: "helpOkButton"
                width: parent.width
                height: 44
                radius: 30
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "#3D8BFF" }
                    GradientStop { position: 1.0; color: "#6DB9FF" }
                }
                Text {
                    anchors.centerIn: parent
                    text: "知道了"
                    color: Theme.onFill("#3D8BFF", "#6DB9FF")
                    font.pixelSize: dialog.version === 2 ? 15 : 14
                    font.weight: Font.DemiBold
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: dialog.close()
                }
            }
        }
    }
}
