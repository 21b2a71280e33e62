import QtQuick
import QtQuick.Shapes

// A magnifier drawn in the given colour.
Item {
    id: glyph
    property color color: "grey"
    property real lineWidth: 2
    width: 18
    height: 18
    Shape {
        anchors.fill: parent
        antialiasing: true
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: glyph.color
            strokeWidth: glyph.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc { centerX: 7.5; centerY: 7.5; radiusX: 6; radiusY: 6; startAngle: 0; sweepAngle: 360 }
            PathMove { x: 12; y: 12 }
            PathLine { x: 16.5; y: 16.5 }
        }
    }
}
