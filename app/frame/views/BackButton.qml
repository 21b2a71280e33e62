import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The shared back action: closes a showing snack bar, else pops the route.
// A page whose back button only returns to the previous page (the account
// pages) sets `closesSnackBar` false: one tap leaves it, whatever shows.
ToolButton {
    id: control
    objectName: "backButton"
    text: "\u2039"
    font.pixelSize: 28
    property bool closesSnackBar: true
    // Follows the theme unless a page sets another colour.
    property color ink: Theme.ink
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: {
        if (control.closesSnackBar)
            Router.goBack()
        else
            Router.pop()
    }
}
