import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// The load progress line and the rounded card holding a novel web page's
// view (the engine's, when the host initialised it).
Item {
    id: frame
    property var webState: null
    // How far a finger pulls down past the page's top to reload it.
    readonly property real pullDistance: 72

    Rectangle {
        id: progressLine
        objectName: "novelWebProgress"
        width: parent.width
        height: frame.webState && frame.webState.progressVisible ? 2 : 0
        opacity: height / 2
        color: Theme.accentSoft
        clip: true
        Behavior on height { NumberAnimation { duration: 250 } }
        readonly property bool indeterminate: frame.webState ? frame.webState.progressIndeterminate : true
        Rectangle {
            height: parent.height
            color: Theme.accent
            width: progressLine.indeterminate ? parent.width * 0.3
                                              : parent.width * (frame.webState ? frame.webState.progress : 0) / 100
            SequentialAnimation on x {
                running: progressLine.indeterminate && progressLine.height > 0
                loops: Animation.Infinite
                NumberAnimation { from: -frame.width * 0.3; to: frame.width; duration: 1200 }
            }
        }
    }

    Rectangle {
        objectName: "novelWebCard"
        anchors { left: parent.left; right: parent.right; top: progressLine.bottom; bottom: parent.bottom; topMargin: 6 }
        radius: 18
        color: Theme.card
        border.color: Theme.cardBorder
        clip: true

        Loader {
            id: viewLoader
            objectName: "novelWebViewLoader"
            anchors.fill: parent
            anchors.margins: 1
            active: frame.webState && frame.webState.handle && WebEngineSupport.available
            source: "qrc:/Yunjian/Frame/web/EngineWebView.qml"
            onLoaded: item.handle = frame.webState.handle
        }
        Column {
            visible: !WebEngineSupport.available
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 8
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "\u{1F310}"
                font.pixelSize: 36
                color: Theme.faintInk
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                text: frame.webState && frame.webState.handle ? frame.webState.handle.pendingAddress : ""
                font.pixelSize: 13
                color: Theme.faintInk
                textFormat: Text.PlainText
            }
        }

        // Pull to refresh. The handler only watches the finger (a passive
        // grab), so the page keeps its own scrolling and taps; a pull that
        // starts with the page at its top and ends far enough down reloads.
        Item {
            id: pullArea
            objectName: "novelWebPull"
            anchors.fill: parent
            property real pull: 0
            property bool startedAtTop: false
            property bool topKnown: false // the page answered for this touch
            PointHandler {
                id: finger
                enabled: !!frame.webState
                onActiveChanged: {
                    if (active) {
                        pullArea.pull = 0
                        // The view's scrollPosition is not kept up to date
                        // here; the page itself answers, long before a pull
                        // could end.
                        const view = viewLoader.item
                        pullArea.startedAtTop = !view
                        pullArea.topKnown = !view
                        if (view)
                            view.runJavaScript("window.scrollY <= 0", function(atTop) {
                                if (!finger.active)
                                    return
                                pullArea.startedAtTop = atTop === true
                                pullArea.topKnown = true
                            })
                        return
                    }
                    if (pullArea.startedAtTop && pullArea.pull >= frame.pullDistance && frame.webState)
                        frame.webState.pullToRefresh()
                    pullArea.pull = 0
                }
                onTranslationChanged: if (active && pullArea.startedAtTop) pullArea.pull = Math.max(0, translation.y)
            }
        }
        Rectangle {
            id: refreshIndicator
            objectName: "novelWebRefreshIndicator"
            readonly property bool refreshing: !!frame.webState && frame.webState.refreshing
            visible: refreshing || pullArea.pull > 8
            anchors.horizontalCenter: parent.horizontalCenter
            y: refreshing ? 12 : Math.min(pullArea.pull, frame.pullDistance * 1.25) - height
            width: 36; height: 36; radius: 18
            color: Theme.card
            border.color: Theme.cardBorder
            Text {
                anchors.centerIn: parent
                text: "\u21BB"
                font.pixelSize: 18
                color: pullArea.pull >= frame.pullDistance || refreshIndicator.refreshing ? Theme.accent : Theme.faintInk
                textFormat: Text.PlainText
                rotation: refreshIndicator.refreshing ? 0 : pullArea.pull / frame.pullDistance * 270
                RotationAnimation on rotation {
                    running: refreshIndicator.refreshing
                    loops: Animation.Infinite
                    from: 0; to: 360; duration: 900
                }
            }
        }
    }
}
