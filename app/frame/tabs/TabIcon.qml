import QtQuick

// Line icons of the tab bar and the tabs' button, drawn in one colour.
Canvas {
    id: tabIcon
    property string kind: "home"
    property color color: "#888"
    property real stroke: 1.8
    width: 22; height: 22
    onColorChanged: requestPaint()
    onKindChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const c = getContext("2d")
        const s = width / 24
        c.reset()
        c.scale(s, s)
        c.strokeStyle = color
        c.fillStyle = color
        c.lineWidth = stroke / s
        c.lineCap = "round"
        c.lineJoin = "round"
        c.beginPath()
        if (kind === "home") {
            c.moveTo(3, 11); c.lineTo(12, 3.5); c.lineTo(21, 11)
            c.moveTo(5.5, 9.5); c.lineTo(5.5, 20); c.lineTo(18.5, 20); c.lineTo(18.5, 9.5)
            c.moveTo(10, 20); c.lineTo(10, 14.5); c.lineTo(14, 14.5); c.lineTo(14, 20)
            c.stroke()
        } else if (kind === "discover") {
            c.arc(12, 12, 8.5, 0, Math.PI * 2)
            c.stroke()
            c.beginPath()
            c.moveTo(15.5, 8.5); c.lineTo(13.3, 13.3); c.lineTo(8.5, 15.5); c.lineTo(10.7, 10.7); c.closePath()
            c.fill()
        } else if (kind === "novel") {
            c.moveTo(12, 6.5); c.lineTo(12, 20)
            c.moveTo(12, 6.5); c.quadraticCurveTo(8, 4, 3.5, 5); c.lineTo(3.5, 18.5); c.quadraticCurveTo(8, 17.5, 12, 20)
            c.moveTo(12, 6.5); c.quadraticCurveTo(16, 4, 20.5, 5); c.lineTo(20.5, 18.5); c.quadraticCurveTo(16, 17.5, 12, 20)
            c.stroke()
        } else if (kind === "welfare") {
            c.rect(4, 9, 16, 11)
            c.moveTo(3, 9); c.lineTo(21, 9)
            c.moveTo(12, 9); c.lineTo(12, 20)
            c.moveTo(12, 9); c.quadraticCurveTo(7, 2, 7.5, 7); c.quadraticCurveTo(8, 9, 12, 9)
            c.moveTo(12, 9); c.quadraticCurveTo(17, 2, 16.5, 7); c.quadraticCurveTo(16, 9, 12, 9)
            c.stroke()
        } else if (kind === "mine") {
            c.arc(12, 8.5, 4, 0, Math.PI * 2)
            c.moveTo(4.5, 20.5); c.quadraticCurveTo(5, 14, 12, 14); c.quadraticCurveTo(19, 14, 19.5, 20.5)
            c.stroke()
        } else if (kind === "grid") {
            c.rect(4, 4, 6.5, 6.5); c.rect(13.5, 4, 6.5, 6.5); c.rect(4, 13.5, 6.5, 6.5); c.rect(13.5, 13.5, 6.5, 6.5)
            c.stroke()
        } else if (kind === "close") {
            c.moveTo(7, 7); c.lineTo(17, 17); c.moveTo(17, 7); c.lineTo(7, 17)
            c.stroke()
        }
    }
}
