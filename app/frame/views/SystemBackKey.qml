import QtQuick
import Yunjian.Platform
import Yunjian.Frame

// The system back of the desktop: Escape (and a keyboard's Back key) runs the
// navigator's back operation, as a phone's back gesture does, while this
// window is the active one. It acts also while a dialog or sheet shows: a
// window shortcut is blocked by a modal popup, and a popup sees keys only
// while it holds the focus. An open menu is closed first: it is no route.
Item {
    id: backKey
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: backKey.Window.active
        sequences: ["Escape", "Back"]
        onActivated: {
            if (!OpenMenus.closeTopmost(backKey.Window.window))
                Router.goBack()
        }
    }
}
