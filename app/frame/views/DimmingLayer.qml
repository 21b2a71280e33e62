import QtQuick
import Yunjian.Platform

// The desktop's screen brightness: a black layer that darkens everything
// below a brightness of 1 and lets every touch through.
Rectangle {
    objectName: "dimmingLayer"
    anchors.fill: parent
    color: "black"
    opacity: (1 - DeviceDisplay.brightness) * 0.8
    visible: opacity > 0
    z: 2000
    enabled: false
}
