import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The section's "explore" route: registered, opened by nothing yet.
Page {
    objectName: "explorePage"
    property int routeId: -1
    property var routeArgs: ({})
    background: Rectangle { color: Theme.page }
    Text {
        anchors.centerIn: parent
        text: "还没做呢，你发现个锤子"
        textFormat: Text.PlainText
        color: Theme.softInk
        font.pixelSize: 15
    }
}
