import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// The player page "/kan": the player screen on top and, filling the rest,
// the detail panel — or the no-data view while the video's detail gave no
// line. The page registers the session (which starts the viewing) and the
// detail panel's controller before anything of its body is built.
RoutePage {
    id: page
    objectName: "playerPage"

    property var session: null
    property var detailPanel: null
    property bool ready: false

    readonly property bool dark: Theme.isDark

    background: Rectangle { color: page.dark ? "#121212" : "#F2F3F7" }

    Component.onCompleted: {
        session = Controllers.ensure("PlaySessionController", routeId)
        detailPanel = Controllers.ensure("DetailPanelController", routeId)
        ready = true
    }

    Loader {
        id: body
        anchors.fill: parent
        active: page.ready
        sourceComponent: Item {
            PlayerScreen {
                id: playerScreen
                width: parent.width
                routeId: page.routeId
                availableHeight: parent.height
            }

            AdGateOverlay {
                anchors.fill: playerScreen
                z: 10
            }

            Loader {
                objectName: "detailArea"
                anchors { left: parent.left; right: parent.right; top: playerScreen.bottom; bottom: parent.bottom }
                visible: height > 0
                sourceComponent: PlayerGlobals.noDetailData ? noData : detail
            }
        }
    }

    Component {
        id: noData
        NoDataView {}
    }

    Component {
        id: detail
        VideoDetailPanel { routeId: page.routeId }
    }
}
