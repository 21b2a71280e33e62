import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Platform
import Yunjian.Novels

// A legal text (user agreement, privacy policy, disclaimer): an app bar with
// the title and a back arrow, the whole text in a rounded card. Light or dark
// as the theme was when the page opened.
Page {
    id: page
    objectName: "legalTextPage"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property bool dark: Theme.isDark   // read once below
    property bool openedDark: false
    Component.onCompleted: openedDark = dark
    background: Rectangle { color: page.openedDark ? "#121212" : "#F2F3F7" }

    header: Rectangle {
        height: 52 + ScreenMetrics.safeTop
        color: page.openedDark ? "#1E1E1E" : "#FFFFFF"
        Rectangle {
            id: back
            objectName: "legalBackButton"
            anchors { left: parent.left; leftMargin: 8; bottom: parent.bottom; bottomMargin: 8 }
            width: 36; height: 36; radius: 18
            color: "transparent"
            NovelIcon { anchors.centerIn: parent; kind: "back"; color: page.openedDark ? "#EEEEEE" : "#222222"; width: 20; height: 20 }
            MouseArea { anchors.fill: parent; onClicked: Router.pop() }
        }
        Text {
            objectName: "legalTitle"
            anchors { left: back.right; leftMargin: 8; verticalCenter: back.verticalCenter }
            text: page.routeArgs.title || ""
            textFormat: Text.PlainText
            color: page.openedDark ? "#EEEEEE" : "#222222"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: textCard.height + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}
        Rectangle {
            id: textCard
            x: 16; y: 16
            width: parent.width - 32
            height: body.implicitHeight + 40
            radius: 16
            color: page.openedDark ? "#1E1E1E" : "#FFFFFF"
            Text {
                id: body
                objectName: "legalText"
                anchors { fill: parent; margins: 20 }
                text: page.routeArgs.text || ""
                textFormat: Text.PlainText
                color: page.openedDark ? "#DDDDDD" : "#333333"
                font.pixelSize: 14
                lineHeight: 1.7
                wrapMode: Text.Wrap
            }
        }
    }
}
