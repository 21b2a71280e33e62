import QtQuick
import QtQuick.Controls
import QtQml.Models
import Yunjian.Platform

// Dialog, bottom-sheet and side-panel routes of the navigator, shown above
// the pages. kind 1: a dialog centred over a dimmed page; kind 2: a sheet
// from the bottom; kind 3: a panel against the right edge, full height,
// `widthFraction` of the width, sliding in from the right over 280 ms on a
// barrier of black at 50 % ("关闭") that closes it when tapped. kind 0: a page
// pushed while a dialog or sheet is open, drawn above it over the whole
// window (the dialog stays beneath). A dialog whose arguments carry `insetX`
// and `insetY` fills the window but for those insets.
Item {
    id: host
    objectName: "overlayRoutes"
    anchors.fill: parent
    z: 500

    ListModel { id: overlays }

    function open(id, page, args, kind) {
        overlays.append({ routeId: id, page: page.toString(), kind: kind, args: args })
    }
    function close(id) {
        for (let i = overlays.count - 1; i >= 0; --i) {
            if (overlays.get(i).routeId !== id)
                continue
            // Hidden at once: the instance itself goes on a later turn of
            // the event loop. Its closed handler finds the route gone.
            const popup = routes.objectAt(i)
            if (popup)
                popup.close()
            overlays.remove(i)
        }
    }
    function clear() { overlays.clear() }
    readonly property int count: overlays.count
    function has(id) {
        for (let i = 0; i < overlays.count; ++i)
            if (overlays.get(i).routeId === id)
                return true
        return false
    }

    Instantiator {
        id: routes
        model: overlays
        delegate: Popup {
            id: popup
            // The route's fields as the row had them: they stay when the row
            // goes (a closed route, the model torn down) before the popup does.
            required property int routeId
            required property string page
            required property int kind
            required property var args
            objectName: kind === 1 ? "dialogRoute" : kind === 3 ? "sidePanelRoute"
                        : kind === 0 ? "pageAboveOverlayRoute" : "sheetRoute"
            readonly property bool side: kind === 3
            readonly property bool pageRoute: kind === 0
            readonly property bool inset: kind === 1 && !!args && args.insetX !== undefined
            parent: host
            modal: !pageRoute
            visible: true
            closePolicy: pageRoute || (args && args.dismissible === false) ? Popup.NoAutoClose
                                                          : (Popup.CloseOnPressOutside | Popup.CloseOnEscape)
            x: pageRoute ? 0 : side ? host.width - width : (host.width - width) / 2
            y: pageRoute ? 0 : kind === 1 ? (host.height - height) / 2 : side ? 0 : host.height - height
            width: pageRoute ? host.width : inset ? host.width - 2 * args.insetX
                   : kind === 1 ? implicitWidth
                   : side ? host.width * ((args && args.widthFraction) || 0.3) : host.width
            height: pageRoute || side ? host.height : inset ? host.height - 2 * args.insetY : implicitHeight
            padding: 0
            clip: side
            Overlay.modal: Rectangle {
                objectName: "routeBarrier"
                color: popup.side ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(0, 0, 0, 0.32)
                Accessible.role: Accessible.Button
                Accessible.name: "关闭"
            }
            // Side panels slide in from the right. Dialogs and sheets do not
            // move: should the transition run for them anyway (a popup may run
            // its enter transition whatever `enabled` says), it starts and
            // ends where they stand.
            enter: Transition {
                enabled: popup.side
                NumberAnimation {
                    property: "x"
                    from: popup.side ? host.width : (host.width - popup.width) / 2
                    to: popup.side ? host.width - popup.width : (host.width - popup.width) / 2
                    duration: popup.side ? 280 : 0
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
                }
            }
            // Each dialog page draws its own card.
            background: Item {}
            // Closed from outside (tap, escape): tell the route's owner.
            onClosed: {
                if (kind === 0)
                    return // the navigator removed it
                if (kind === 1)
                    Dialogs.dismiss(routeId)
                else if (kind === 3)
                    Router.remove(routeId)
                else
                    BottomSheets.close(routeId)
            }
            contentItem: Loader {
                id: loader
                Component.onCompleted: setSource(popup.page, { routeId: popup.routeId, routeArgs: popup.args })
            }
        }
    }
}
