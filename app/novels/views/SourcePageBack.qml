import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The round back button of the book-source pages: leaves the page on the
// navigator that shows it (the root's, when the page was pushed there; else
// the novel section's).
Rectangle {
    id: back
    objectName: "sourcePageBack"
    property int routeId: -1
    property string tip: "返回"
    signal clicked()
    width: 36; height: 36; radius: 18
    color: backArea.pressed ? Theme.chip : Theme.card
    border.color: Theme.cardBorder
    Text {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: -1
        text: "\u2039"
        color: Theme.ink
        font.pixelSize: 26
        textFormat: Text.PlainText
    }
    MouseArea {
        id: backArea
        anchors.fill: parent
        onClicked: back.clicked()
    }
    HoverTip { objectName: "sourcePageBackTip"; text: back.tip }
    function leavePage() {
        if (Router.topId() === back.routeId)
            Router.goBack()
        else if (typeof NovelNavigator !== "undefined")
            NovelNavigator.pop()
        else
            Router.goBack()
    }
}
