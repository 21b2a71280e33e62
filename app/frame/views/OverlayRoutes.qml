import QtQuick
import QtQuick.Controls
import QtQml.Models
import Yunjian.Platform

// Dialog and bottom-sheet routes of the navigator, shown above the pages.
// kind 1: a dialog centred over a dimmed page; kind 2: a sheet from the bottom.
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
        for (let i = overlays.count - 1; i >= 0; --i)
            if (overlays.get(i).routeId === id)
                overlays.remove(i)
    }
    function clear() { overlays.clear() }

    Instantiator {
        model: overlays
        delegate: Popup {
            id: popup
            objectName: model.kind === 1 ? "dialogRoute" : "sheetRoute"
            required property var model
            parent: host
            modal: true
            visible: true
            closePolicy: model.args && model.args.dismissible === false ? Popup.NoAutoClose
                                                          : (Popup.CloseOnPressOutside | Popup.CloseOnEscape)
            x: (host.width - width) / 2
            y: model.kind === 1 ? (host.height - height) / 2 : host.height - height
            width: model.kind === 1 ? implicitWidth : host.width
            padding: 0
            // Each dialog page draws its own card.
            background: Item {}
            // Closed from outside (tap, escape): tell the route's owner.
            onClosed: {
                if (model.kind === 1)
                    Dialogs.dismiss(model.routeId)
                else
                    BottomSheets.close(model.routeId)
            }
            contentItem: Loader {
                id: loader
                Component.onCompleted: setSource(popup.model.page,
                                                 { routeId: popup.model.routeId, routeArgs: popup.model.args })
            }
        }
    }
}
