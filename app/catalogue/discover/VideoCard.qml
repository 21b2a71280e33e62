import QtQuick
import Yunjian.Frame

// One video of the discover grid: poster with score and remarks badges,
// then the name and the year.
Item {
    id: card
    required property var item
    required property int index
    signal tapped(int row)

    Rectangle {
        id: poster
        x: 6; width: parent.width - 12; height: width / 0.65 - 40
        radius: 12
        color: Theme.chip
        clip: true
        NetworkPoster { anchors.fill: parent; url: card.item.vod_pic ? String(card.item.vod_pic) : "" }
        Rectangle {
            anchors { right: parent.right; top: parent.top; margins: 6 }
            width: score.implicitWidth + 12; height: 20; radius: 10
            color: Qt.rgba(0, 0, 0, 0.55)
            Text { id: score; anchors.centerIn: parent; text: "★ " + card.item.vod_score; textFormat: Text.PlainText; color: "#FFD25A"; font.pixelSize: 11 }
        }
        Rectangle {
            anchors { left: parent.left; bottom: parent.bottom; margins: 6 }
            width: Math.min(remarks.implicitWidth + 12, parent.width - 12); height: remarks.height + 6; radius: 6
            color: "#3D8BFF"
            Text {
                id: remarks
                x: 6; y: 3
                width: Math.min(implicitWidth, poster.width - 24)
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                text: card.item.vod_remarks !== null && card.item.vod_remarks !== undefined ? String(card.item.vod_remarks) : "更新中"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 10
            }
        }
    }
    Text {
        id: nameText
        anchors { top: poster.bottom; topMargin: 6; left: poster.left; right: poster.right }
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        text: card.item.vod_name !== null && card.item.vod_name !== undefined ? String(card.item.vod_name) : "未知"
        textFormat: Text.PlainText
        color: Theme.ink
        font.pixelSize: 13
    }
    Text {
        objectName: "videoYear"
        anchors { top: nameText.bottom; topMargin: 2; left: poster.left }
        text: card.item.vod_year
        textFormat: Text.PlainText
        color: Theme.faintInk
        font.pixelSize: 11
    }
    MouseArea { anchors.fill: parent; onClicked: card.tapped(card.index) }
}
