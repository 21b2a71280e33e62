import QtQuick
import QtQuick.Controls
import Yunjian.Platform

// The shared back action: closes a showing snack bar, else pops the route.
ToolButton {
    objectName: "backButton"
    text: "\u2039"
    font.pixelSize: 28
    onClicked: Router.goBack()
}
