import QtQuick
import Yunjian.Platform

// The system back of the desktop: Escape (and a keyboard's Back key) runs the
// navigator's back operation, as a phone's back gesture does.
Shortcut {
    sequences: ["Escape", "Back"]
    onActivated: Router.goBack()
}
