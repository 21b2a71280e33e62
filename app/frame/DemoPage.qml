import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// "/demo": a decorative page of gradient tiles that drift back and forth,
// 10 s each way. On start it runs the stored-marker check, which may return to
// the splash route.
RoutePage {
    id: page
    objectName: "demoPage"
    property real phase: 0

    readonly property var pairs: [
        ["#3D8BFF", "#6DB9FF"], ["#7C5CFF", "#B69CFF"], ["#FF7A59", "#FFB199"], ["#20B486", "#7BE0B9"],
        ["#F5A623", "#FFD36E"], ["#E5487D", "#FF9BB8"], ["#0EA5E9", "#67E8F9"], ["#8B5CF6", "#F472B6"],
        ["#14B8A6", "#A7F3D0"], ["#F97316", "#FDE68A"], ["#6366F1", "#A5B4FC"], ["#EF4444", "#FCA5A5"],
        ["#22C55E", "#BEF264"], ["#64748B", "#CBD5E1"]
    ]
    // (start x, start y, end x, end y), from -1 to 1.
    readonly property var directions: [
        [-1, -1, 1, 1], [1, -1, -1, 1], [0, -1, 0, 1], [0, 1, 0, -1],
        [-1, 0, 1, 0], [1, 0, -1, 0], [-1, -1, 1, 1], [1, -1, -1, 1]
    ]
    readonly property var inks: [
        Qt.rgba(1, 1, 1, 0.9), Qt.rgba(0, 0, 0, 0.8), Qt.rgba(0.13, 0.59, 0.95, 0.1), Qt.rgba(0.61, 0.15, 0.69, 0.1),
        Qt.rgba(0, 0.59, 0.53, 0.1), Qt.rgba(1, 0.6, 0, 0.1), Qt.rgba(1, 0.76, 0.03, 0.1), Qt.rgba(0.3, 0.69, 0.31, 0.1)
    ]

    // Back and forth, 10 s each way.
    SequentialAnimation on phase {
        objectName: "demoSwing"
        loops: Animation.Infinite
        running: true
        NumberAnimation { from: 0; to: 1; duration: 10000; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 10000; easing.type: Easing.InOutSine }
    }
    readonly property real swing: phase

    Component.onCompleted: DemoChecks.runValidStatusCheck()

    background: Rectangle { color: Theme.page }
    header: ToolBar {
        // The light style fills the bar with its primary colour.
        BackButton { ink: Theme.isDark ? Theme.ink : Theme.onAccent; anchors { left: parent.left; verticalCenter: parent.verticalCenter } }
        Label { anchors.centerIn: parent; text: "演示"; textFormat: Text.PlainText; font.pixelSize: 17; font.weight: Font.DemiBold }
    }

    GridView {
        id: demoGrid
        anchors { fill: parent; margins: 12 }
        cellWidth: width / (width > 640 ? 4 : 2)
        cellHeight: cellWidth * 0.75
        model: page.pairs.length
        delegate: Item {
            required property int index
            width: demoGrid.cellWidth; height: demoGrid.cellHeight
            Rectangle {
                id: tile
                anchors { fill: parent; margins: 6 }
                radius: 18
                readonly property var dir: page.directions[index % page.directions.length]
                Canvas {
                    anchors.fill: parent
                    property real swing: page.swing
                    onSwingChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        const d = tile.dir
                        const w = width, h = height
                        const shift = (page.swing - 0.5) * 0.6
                        const g = ctx.createLinearGradient((d[0] + 1) / 2 * w, (d[1] + 1) / 2 * h,
                                                           (d[2] + 1) / 2 * w, (d[3] + 1) / 2 * h)
                        g.addColorStop(Math.max(0, Math.min(1, 0.2 + shift)), page.pairs[index][0])
                        g.addColorStop(1, page.pairs[index][1])
                        ctx.clearRect(0, 0, w, h)
                        ctx.fillStyle = g
                        ctx.beginPath()
                        ctx.roundedRect(0, 0, w, h, 18, 18)
                        ctx.fill()
                    }
                }
                Text {
                    anchors { left: parent.left; bottom: parent.bottom; margins: 14 }
                    text: "色彩 " + (index + 1)
                    textFormat: Text.PlainText
                    color: page.inks[index % 2]
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
