import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// Stand-in until the book-source pages land: the route's page with its title.
Page {
    objectName: "novelWebBrowsePage"
    property int routeId: -1
    property var routeArgs: ({})
    background: Rectangle { color: Theme.page }
    Text {
        anchors.centerIn: parent
        text: "发现好书"
        textFormat: Text.PlainText
        color: Theme.softInk
    }
}
