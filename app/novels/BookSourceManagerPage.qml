import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// Stand-in until the book-source pages land: the route's page with its title.
Page {
    objectName: "bookSourceManagerPage"
    property int routeId: -1
    property var routeArgs: ({})
    background: Rectangle { color: Theme.page }
    Text {
        anchors.centerIn: parent
        text: "书源管理"
        textFormat: Text.PlainText
        color: Theme.softInk
    }
}
