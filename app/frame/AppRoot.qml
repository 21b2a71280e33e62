import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Yunjian.Platform
import Yunjian.Frame

// The routed application: one stack view that mirrors the navigator's stack
// (dialog and sheet routes above it), the toast overlay and snack bar above
// every page, dialog, sheet and panel, and the light or dark theme.
ApplicationWindow {
    id: root
    objectName: "appRoot"
    width: AppRootState.initialWidth
    height: AppRootState.initialHeight
    visible: true
    title: AppRootState.title
    locale: Qt.locale("zh_CN")
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
    // The style's blue, deepened in the light theme so that the white label
    // of a highlighted button reads on it.
    Material.accent: Theme.isDark ? Material.Blue : Theme.accentDeep

    StackView {
        id: stack
        objectName: "routeStack"
        anchors.fill: parent
    }

    OverlayRoutes { id: overlayRoutes }
    // Dialog, sheet and panel routes are popups, which the window draws in
    // its overlay above the whole item tree: notices and the dimming go into
    // that overlay too, above the popups, and let every touch through.
    Item {
        objectName: "noticeLayer"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000
        SnackBarHost {}
        ToastOverlay {}
        DimmingLayer {}
    }
    SystemBackKey {}

    Connections {
        target: Router
        function onPushed(id, name, page, args, kind) {
            // A page pushed after a dialog or sheet is drawn above it.
            if (kind === 0 && overlayRoutes.count === 0)
                stack.push(page, { routeId: id, routeArgs: args })
            else
                overlayRoutes.open(id, page, args, kind)
        }
        function onPopped(id, kind) {
            if (kind !== 0 || overlayRoutes.has(id)) {
                overlayRoutes.close(id)
                return
            }
            for (let i = stack.depth - 1; i >= 0; --i) {
                const item = stack.get(i, StackView.DontLoad)
                if (item && item.routeId === id) {
                    stack.pop(i > 0 ? stack.get(i - 1, StackView.DontLoad) : null)
                    return
                }
            }
        }
        function onReplaced(id, name, page, args, kind) {
            overlayRoutes.clear()
            stack.replace(null, page, { routeId: id, routeArgs: args })
        }
    }

    Component.onCompleted: AppRootState.build()
    Component.onDestruction: AppRootState.teardown()
}
