import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The reader's "阅读设置" page: the settings list under a title bar with a
// back arrow; the page scrolls the list. Closing it makes the reader lay its
// pages out again with the changed settings.
Rectangle {
    id: page
    objectName: "readingSettingsPage"
    property int routeId: -1
    property var routeArgs: ({})
    color: Theme.page
    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52 + ScreenMetrics.safeTop
        color: Theme.card
        BackButton {
            anchors { left: parent.left; leftMargin: 4; bottom: parent.bottom; bottomMargin: 4 }
        }
        Text {
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 14 }
            text: "阅读设置"
            color: Theme.ink
            font.pixelSize: 18
            font.bold: true
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
    }
    Flickable {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: settingsList.height
        clip: true
        ReadingSettingsList { id: settingsList; width: parent.width }
        ScrollBar.vertical: ScrollBar {}
    }
}
