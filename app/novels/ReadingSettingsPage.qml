import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The reader's "阅读设置" page: the settings list under a title bar.
Rectangle {
    id: page
    objectName: "readingSettingsPage"
    color: Theme.page
    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52
        color: Theme.card
        Text { anchors.centerIn: parent; text: "阅读设置"; color: Theme.ink; font.pixelSize: 18; font.bold: true }
    }
    Flickable {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: settingsList.height
        clip: true
        ReadingSettingsList { id: settingsList; width: parent.width }
        ScrollBar.vertical: ScrollBar {}
    }
}
