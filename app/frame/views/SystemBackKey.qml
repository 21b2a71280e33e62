import QtQuick
import Yunjian.Platform

// The system back of the desktop: Escape (and a keyboard's Back key) runs the
// navigator's back operation, as a phone's back gesture does, while this
// window is the active one. It acts also while a dialog or sheet shows: a
// window shortcut is blocked by a modal popup, and a popup sees keys only
// while it holds the focus.
Item {
    id: backKey
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: backKey.Window.active
        sequences: ["Escape", "Back"]
        onActivated: Router.goBack()
    }
}
