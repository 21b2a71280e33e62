import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The shared back action: closes a showing snack bar, else pops the route.
ToolButton {
    objectName: "backButton"
    text: "\u2039"
    font.pixelSize: 28
    // Follows the theme unless a page sets another colour.
    property color ink: Theme.ink
    contentItem: Text {
        text: parent.text
        font: parent.font
        color: parent.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: Router.goBack()
}
