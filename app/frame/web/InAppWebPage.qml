import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// A web address inside the application: back, title, "open elsewhere",
// the progress line and the page (or its error view).
RoutePage {
    id: page
    objectName: "inAppWebPage"
    readonly property string pageTitle: routeArgs && routeArgs.title ? String(routeArgs.title) : ""
    property alias webState: webPageState

    WebPageState { id: webPageState }

    Component.onCompleted: webPageState.open(WebEngineSupport.normalize(routeArgs && routeArgs.url ? String(routeArgs.url) : ""))
    Component.onDestruction: webPageState.close()

    background: Rectangle { color: "white" }

    header: Rectangle {
        objectName: "webHeader"
        height: 56 + ScreenMetrics.safeTop // content below the top inset
        color: "white"
        // Pops the page, also while a snack bar shows.
        BackButton {
            id: back
            objectName: "webBackButton"
            closesSnackBar: false
            anchors { left: parent.left; verticalCenter: parent.verticalCenter; verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            ink: "#1B1C22"
        }
        Text {
            objectName: "webTitle"
            anchors { left: back.right; right: external.left; verticalCenter: parent.verticalCenter
                      verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            text: page.pageTitle.length > 0 ? page.pageTitle : "详情"
            textFormat: Text.PlainText
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: "#1B1C22"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        ToolButton {
            id: external
            objectName: "openExternal"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter; verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            text: "↗"
            font.pixelSize: 20
            // The bar is white in both themes.
            contentItem: Text {
                text: external.text
                font: external.font
                color: "#1B1C22"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: webPageState.openExternally()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#ECEDF2" }
    }

    WebPageBody {
        anchors.fill: parent
        webState: webPageState
    }
}
