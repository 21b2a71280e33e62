import QtQuick

// A novel's cover image through the "poster" provider (its disk cache and
// request headers), filling its box; nothing is drawn when it fails.
Image {
    id: image
    property string url: ""
    source: url.length > 0 ? "image://poster/" + encodeURIComponent(url) : ""
    fillMode: Image.PreserveAspectCrop
    asynchronous: true
    cache: true
    sourceSize.width: width > 0 ? Math.ceil(width * 2) : undefined
    opacity: status === Image.Ready ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 300 } }
}
