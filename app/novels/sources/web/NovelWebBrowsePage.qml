import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 发现好书: a novel site's page (a ranking page from the search), with
// "返回搜索" and the usage tip 1 s after opening.
Page {
    id: page
    objectName: "novelWebBrowsePage"
    property int routeId: -1
    property var routeArgs: ({})
    property alias webState: browse

    NovelWebBrowseState { id: browse; objectName: "novelWebBrowseState" }
    Component.onCompleted: browse.start(routeArgs && routeArgs.url ? String(routeArgs.url) : "")
    Component.onDestruction: browse.close()

    background: Rectangle { color: Theme.isDark ? "#121212" : "#F2F3F7" }

    header: Item {
        height: 50 + 52
        RowLayout {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 12; rightMargin: 12 }
            height: 52
            spacing: 10
            SourcePageBack { objectName: "browseBack"; tip: "上一页"; onClicked: browse.back() }
            Text { text: "\u{1F4D6}"; font.pixelSize: 16; color: Theme.accent; textFormat: Text.PlainText }
            Text {
                Layout.fillWidth: true
                text: "发现好书"
                color: Theme.ink
                font.pixelSize: 18
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Rectangle {
                id: leave
                objectName: "backToSearch"
                Layout.preferredHeight: 34
                Layout.preferredWidth: leaveRow.implicitWidth + 24
                radius: 17
                color: leaveArea.pressed ? Qt.darker(Theme.accent, 1.1) : Theme.accent
                Row {
                    id: leaveRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text { text: "\u2315"; color: Theme.onAccent; font.pixelSize: 14; textFormat: Text.PlainText }
                    Text { text: "返回搜索"; color: Theme.onAccent; font.pixelSize: 14; font.bold: true; textFormat: Text.PlainText }
                }
                MouseArea { id: leaveArea; anchors.fill: parent; onClicked: pageBack.leavePage() }
                SourcePageBack { id: pageBack; visible: false; routeId: page.routeId }
            }
        }
    }

    NovelWebCard {
        anchors.fill: parent
        anchors.margins: 12
        anchors.topMargin: 4
        webState: browse
    }
}
