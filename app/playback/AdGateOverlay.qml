import QtQuick
import Yunjian.Frame
import Yunjian.Playback

// The advertisement gate over the player, shown while PlayerGlobals.adGateUp:
// "立即观看" runs the reward callback, "新用户跳过" grants the new-user day.
Rectangle {
    id: gate
    objectName: "adGateOverlay"
    visible: PlayerGlobals.adGateUp
    color: Qt.rgba(0, 0, 0, 0.85)

    // Swallows taps meant for the player below.
    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 10
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "您需要观看一条广告方可观看"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "恰饭需要，不必担心，每日只需观看1次"
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 13
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            topPadding: 8
            Repeater {
                model: [ { key: "watch", label: "立即观看" }, { key: "skip", label: "新用户跳过" } ]
                delegate: Rectangle {
                    required property var modelData
                    objectName: "adGate_" + modelData.key
                    width: 112; height: 38; radius: 19
                    color: modelData.key === "watch" ? Theme.accent : "transparent"
                    border.color: "white"
                    border.width: modelData.key === "watch" ? 0 : 1
                    Text { anchors.centerIn: parent; text: modelData.label; textFormat: Text.PlainText; color: "white"; font.pixelSize: 14; font.weight: Font.Bold }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: modelData.key === "watch" ? PlayerAccountActions.rewardAdWatched()
                                                             : PlayerAccountActions.skipAsNewUser()
                    }
                }
            }
        }
    }
}
