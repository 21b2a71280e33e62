import QtQuick
import QtQuick.Shapes

// A flat glyph of the player, drawn on a 24 × 24 grid and scaled to `size`.
//
//     PlayerIcon { name: "pause"; size: 20; color: "white" }
Item {
    id: root

    property string name: "play"
    property real size: 24
    property color color: "white"

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    // smooth edges on every scene-graph backend
    layer.enabled: true
    layer.samples: 4

    readonly property var paths: ({
        "play": "M8 5 L19 12 L8 19 Z",
        "pause": "M6 5 H10 V19 H6 Z M14 5 H18 V19 H14 Z",
        "next": "M5 6 L14 12 L5 18 Z M15.5 6 H18 V18 H15.5 Z",
        "back": "M15.6 4.4 L17.2 6 L11.2 12 L17.2 18 L15.6 19.6 L8 12 Z",
        "fullscreen": "M4 4 H10 V6 H6 V10 H4 Z M14 4 H20 V10 H18 V6 H14 Z M4 14 H6 V18 H10 V20 H4 Z M18 14 H20 V20 H14 V18 H18 Z",
        "exitFullscreen": "M8 4 H10 V10 H4 V8 H8 Z M14 4 H16 V8 H20 V10 H14 Z M4 14 H10 V20 H8 V16 H4 Z M14 14 H20 V16 H16 V20 H14 Z",
        "close": "M5.6 4.2 L12 10.6 L18.4 4.2 L19.8 5.6 L13.4 12 L19.8 18.4 L18.4 19.8 L12 13.4 L5.6 19.8 L4.2 18.4 L10.6 12 L4.2 5.6 Z",
        "check": "M4 12.5 L5.5 11 L9.5 15 L18.5 6 L20 7.5 L9.5 18 Z",
        "forward": "M8.4 4.4 L6.8 6 L12.8 12 L6.8 18 L8.4 19.6 L16 12 Z",
        "danmakuOn": "M3 5 H21 V17 H13 L9 20.5 V17 H3 Z M6 8.5 V10.5 H18 V8.5 Z M6 12 V14 H14 V12 Z",
        "danmakuOff": "M3 5 H21 V17 H13 L9 20.5 V17 H3 Z M5 7 V15 H19 V7 Z M3.6 3.4 L21.4 19.2 L20.2 20.6 L2.4 4.8 Z",
        "lock": "M5 11 H19 V21 H5 Z M7.5 11 V8 A4.5 4.5 0 0 1 16.5 8 V11 H14.5 V8 A2.5 2.5 0 0 0 9.5 8 V11 Z",
        "unlock": "M5 11 H19 V21 H5 Z M7.5 11 V8 A4.5 4.5 0 0 1 16.5 8 V8.5 H14.5 V8 A2.5 2.5 0 0 0 9.5 8 V11 Z",
        "rotate": "M12 5 V2 L16 6 L12 10 V7 A5 5 0 1 0 17 12 H19 A7 7 0 1 1 12 5 Z",
        "volume": "M3 9 H7 L12 5 V19 L7 15 H3 Z M14.8 8.2 A5.4 5.4 0 0 1 14.8 15.8 L13.6 14.6 A3.7 3.7 0 0 0 13.6 9.4 Z M17.3 5.7 A9 9 0 0 1 17.3 18.3 L16.1 17.1 A7.3 7.3 0 0 0 16.1 6.9 Z",
        "brightness": "M8 12 A4 4 0 1 0 16 12 A4 4 0 1 0 8 12 Z M11 1.5 H13 V4.5 H11 Z M11 19.5 H13 V22.5 H11 Z M1.5 11 H4.5 V13 H1.5 Z M19.5 11 H22.5 V13 H19.5 Z M4.2 5.6 L5.6 4.2 L7.7 6.3 L6.3 7.7 Z M16.3 17.7 L17.7 16.3 L19.8 18.4 L18.4 19.8 Z M4.2 18.4 L6.3 16.3 L7.7 17.7 L5.6 19.8 Z M16.3 6.3 L18.4 4.2 L19.8 5.6 L17.7 7.7 Z",
        "speed": "M4 6 L12 12 L4 18 Z M12 6 L20 12 L12 18 Z",
        "error": "M10.8 5 H13.2 L12.8 14.5 H11.2 Z M10.7 17.3 A1.3 1.3 0 1 0 13.3 17.3 A1.3 1.3 0 1 0 10.7 17.3 Z",
        "warning": "M12 2.5 L22.5 20.5 H1.5 Z M11 9 H13 V14.5 H11 Z M11 16 H13 V18 H11 Z",
        "search": "M3 10 A7 7 0 1 0 17 10 A7 7 0 1 0 3 10 Z M5 10 A5 5 0 1 1 15 10 A5 5 0 1 1 5 10 Z M14.6 16 L16 14.6 L21.4 20 L20 21.4 Z",
        "switch": "M4 7 H16 V4 L21 8.5 L16 13 V10 H4 Z M20 17 H8 V20 L3 15.5 L8 11 V14 H20 Z",
        "cast": "M2 5 H22 V18 H15 V16 H20 V7 H4 V9 H2 Z M2 11 A9 9 0 0 1 11 20 H9 A7 7 0 0 0 2 13 Z M2 15 A5 5 0 0 1 7 20 H5 A3 3 0 0 0 2 17 Z M2 19 H4 V20 H2 Z"
    })

    Shape {
        width: 24
        height: 24
        transform: Scale { xScale: root.size / 24; yScale: root.size / 24 }
        ShapePath {
            fillColor: root.color
            strokeWidth: -1
            fillRule: ShapePath.OddEvenFill
            PathSvg { path: root.paths[root.name] || "" }
        }
    }
}
