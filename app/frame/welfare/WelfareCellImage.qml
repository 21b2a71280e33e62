import QtQuick
import QtQuick.Shapes
import Yunjian.Frame

// The picture of a welfare entry in a circle: while it loads, a spinner whose
// arc is the received share of the bytes; when it fails (or the entry has no
// http or https address), an image-failure icon. The corners outside the
// circle are covered in `surround` (the card's colour), which needs no shader
// and so shows the same with every scene-graph backend.
Item {
    id: root
    objectName: "welfareCellImage"
    property string url: ""
    property color surround: Theme.card
    readonly property bool fetchable: /^https?:\/\//i.test(url)
    readonly property alias status: image.status
    readonly property alias progress: image.progress
    implicitWidth: 88
    implicitHeight: 88

    Rectangle { anchors.fill: parent; radius: width / 2; color: Theme.chip }

    Image {
        id: image
        objectName: "welfareCellPicture"
        anchors.fill: parent
        source: root.fetchable ? root.url : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: Math.ceil(root.width * Screen.devicePixelRatio)
    }

    // Everything outside the circle, in the surrounding colour.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: root.surround
            fillRule: ShapePath.OddEvenFill
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
            PathMove { x: root.width; y: root.height / 2 }
            PathArc { x: 0; y: root.height / 2; radiusX: root.width / 2; radiusY: root.height / 2 }
            PathArc { x: root.width; y: root.height / 2; radiusX: root.width / 2; radiusY: root.height / 2 }
        }
    }

    // While loading: the received share as an arc over a faint track.
    Shape {
        id: spinner
        objectName: "welfareCellSpinner"
        readonly property real share: image.progress
        visible: image.status === Image.Loading
        width: 28; height: 28
        anchors.centerIn: parent
        ShapePath {
            strokeColor: Theme.divider
            strokeWidth: 3
            fillColor: "transparent"
            PathAngleArc { centerX: 14; centerY: 14; radiusX: 12; radiusY: 12; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: Theme.accent
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc { centerX: 14; centerY: 14; radiusX: 12; radiusY: 12; startAngle: -90
                           sweepAngle: Math.max(4, 360 * spinner.share) }
        }
    }

    // On failure: a picture frame with a slash through it.
    Shape {
        objectName: "welfareCellFailed"
        visible: image.status === Image.Error || !root.fetchable
        width: 30; height: 30
        anchors.centerIn: parent
        ShapePath {
            strokeColor: Theme.faintInk
            strokeWidth: 2
            fillColor: "transparent"
            startX: 4; startY: 6
            PathLine { x: 26; y: 6 }
            PathLine { x: 26; y: 24 }
            PathLine { x: 4; y: 24 }
            PathLine { x: 4; y: 6 }
            PathMove { x: 6; y: 21 }
            PathLine { x: 12; y: 14 }
            PathLine { x: 17; y: 19 }
            PathLine { x: 20; y: 16 }
            PathLine { x: 24; y: 21 }
            PathMove { x: 3; y: 27 }
            PathLine { x: 27; y: 3 }
        }
    }
}
