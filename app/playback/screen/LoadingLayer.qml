import QtQuick
import QtQuick.Shapes
import Yunjian.Frame
import Yunjian.Playback

// What covers the player until the video plays: the video's cover, cropped
// and darkened, a light shade towards the bottom, a spinner in a faint round
// backdrop and the status text in a dark pill.
//
//     LoadingLayer { anchors.fill: parent; text: controller.statusText }
Rectangle {
    id: root
    objectName: "loadingLayer"

    property string text: ""
    readonly property bool wide: ScreenMetrics.isWideScreen

    color: "black"
    clip: true

    Image {
        objectName: "loadingCover"
        anchors.fill: parent
        source: PlayerGlobals.imgurl.length > 0 ? "image://poster/" + encodeURIComponent(PlayerGlobals.imgurl) : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        sourceSize.width: root.width > 0 ? Math.ceil(root.width * Screen.devicePixelRatio) : undefined
        visible: statusLabel === Image.Ready
    }

    // darkening of the cover
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.7)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.3) }
        }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 10

        Rectangle {
            id: backdrop
            objectName: "loadingBackdrop"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.wide ? 70 : 60
            height: width
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.1)

            Item {
                id: spinner
                objectName: "loadingSpinner"
                anchors.centerIn: parent
                width: root.wide ? 50 : 40
                height: width
                layer.enabled: true
                layer.samples: 4

                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: Qt.rgba(0.24, 0.55, 1, 0.22)
                        strokeWidth: 3.5
                        fillColor: "transparent"
                        PathAngleArc {
                            centerX: spinner.width / 2; centerY: spinner.height / 2
                            radiusX: spinner.width / 2 - 2; radiusY: spinner.height / 2 - 2
                            startAngle: 0; sweepAngle: 360
                        }
                    }
                    ShapePath {
                        strokeColor: "#3D8BFF"
                        strokeWidth: 3.5
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        PathAngleArc {
                            centerX: spinner.width / 2; centerY: spinner.height / 2
                            radiusX: spinner.width / 2 - 2; radiusY: spinner.height / 2 - 2
                            startAngle: -90; sweepAngle: 100
                        }
                    }
                }
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                    running: root.visible
                }
            }
        }

        Rectangle {
            objectName: "loadingStatusPill"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.text.length > 0
            width: Math.min(statusLabel.implicitWidth + 28, parent.width)
            height: statusLabel.implicitHeight + 12
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.55)

            Text {
                id: statusLabel
                objectName: "loadingStatusText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.parent.width - 28)
                text: root.text
                color: "white"
                font.pixelSize: root.wide ? 14 : 13
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
}
