import QtQuick
import QtQuick.Shapes
import Yunjian.Frame

// A cached network image (covers, posters). Fetched through the "poster"
// image provider, which sends a desktop User-Agent and a Referer of the
// image's scheme and host. Fills its box ("cover" fit, centred); shows a
// spinner while loading and "加载失败" when the image cannot be had; the
// image fades in over 500 ms while the placeholder fades out over 1000 ms.
//
//     NetworkPoster { url: model.imgurl; width: 120 }   // height 150 when not set
Item {
    id: root
    objectName: "networkPoster"

    property string url: ""
    // Rounded corners: the image is cut and rounded by the provider (a clip
    // would cut to the square box).
    property real radius: 0
    readonly property int radiusPixels: Math.round(radius * Screen.devicePixelRatio)
    readonly property int status: image.status

    implicitHeight: 150
    clip: true

    Image {
        id: image
        anchors.fill: parent
        source: root.url.length === 0 ? ""
              : "image://poster/" + (root.radiusPixels > 0 ? "rounded/" + root.radiusPixels + "/" : "") + encodeURIComponent(root.url)
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        asynchronous: true
        cache: true
        smooth: false
        mipmap: false
        sourceSize.width: root.width > 0 ? Math.ceil(root.width * Screen.devicePixelRatio) : undefined
        sourceSize.height: root.radiusPixels > 0 && root.height > 0 ? Math.ceil(root.height * Screen.devicePixelRatio) : undefined
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 500; easing.type: Easing.InQuad }
        }
    }

    // While loading: black at 26% with a spinner (blue-accent arc on a white track).
    Rectangle {
        id: placeholder
        anchors.fill: parent
        radius: root.radius
        color: Qt.rgba(0, 0, 0, 0.26)
        opacity: image.status === Image.Loading || (image.status === Image.Null && root.url.length > 0) ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 1000; easing.type: Easing.OutQuad }
        }

        Item {
            id: spinner
            width: 24
            height: 24
            anchors.centerIn: parent
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: "white"
                    strokeWidth: 2
                    fillColor: "transparent"
                    PathAngleArc { centerX: 12; centerY: 12; radiusX: 11; radiusY: 11; startAngle: 0; sweepAngle: 360 }
                }
                ShapePath {
                    strokeColor: "#448AFF"
                    strokeWidth: 2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc { centerX: 12; centerY: 12; radiusX: 11; radiusY: 11; startAngle: -90; sweepAngle: 90 }
                }
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: placeholder.visible
            }
        }
    }

    // On failure: grey at 20% with an image-failure icon and "加载失败".
    Rectangle {
        id: errorView
        objectName: "networkPosterError"
        anchors.fill: parent
        radius: root.radius
        color: Qt.rgba(0.62, 0.62, 0.62, 0.2)
        visible: image.status === Image.Error || root.url.length === 0
        // A dark grey, which reads on the box over a light page; on the dark
        // theme a lighter grey.
        readonly property color ink: Theme.isDark ? "#B4B4B8" : "#454545"

        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 4

            // A picture frame with a mountain and a slash through it.
            Shape {
                width: 30
                height: 30
                anchors.horizontalCenter: parent.horizontalCenter
                ShapePath {
                    strokeColor: errorView.ink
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
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "加载失败"
                color: errorView.ink
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
    }
}
