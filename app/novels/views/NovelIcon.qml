import QtQuick

// Line icons of the novel pages, drawn in one colour on a 24-unit grid.
Canvas {
    id: iconCanvas
    property string kind: "shelf"
    property color color: "#888"
    property real stroke: 1.8
    width: 20; height: 20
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
        switch (kind) {
        case "shelf":
            c.rect(4, 4, 4, 16); c.rect(10, 4, 4, 16); c.moveTo(16, 5.5); c.lineTo(19.5, 4.5); c.lineTo(21, 19.5); c.lineTo(17.5, 20.5); c.closePath()
            break
        case "people":
            c.arc(9, 8, 3.5, 0, Math.PI * 2); c.moveTo(2.5, 20); c.bezierCurveTo(3, 14, 15, 14, 15.5, 20)
            c.moveTo(16, 4.8); c.arc(16, 8, 3.2, -Math.PI / 2, Math.PI / 2); c.moveTo(18, 14.5); c.bezierCurveTo(20, 15, 21.5, 17, 21.5, 20)
            break
        case "source":
            c.ellipse(4, 3, 16, 5); c.moveTo(4, 5.5); c.lineTo(4, 18.5); c.bezierCurveTo(4, 22, 20, 22, 20, 18.5); c.lineTo(20, 5.5)
            c.moveTo(4, 12); c.bezierCurveTo(4, 15.5, 20, 15.5, 20, 12)
            break
        case "gear":
            c.arc(12, 12, 3, 0, Math.PI * 2)
            for (let i = 0; i < 8; ++i) {
                const a = i * Math.PI / 4
                c.moveTo(12 + Math.cos(a) * 6, 12 + Math.sin(a) * 6); c.lineTo(12 + Math.cos(a) * 9, 12 + Math.sin(a) * 9)
            }
            c.moveTo(18, 12); c.arc(12, 12, 6, 0, Math.PI * 2)
            break
        case "search":
            c.arc(10.5, 10.5, 6.5, 0, Math.PI * 2); c.moveTo(15.5, 15.5); c.lineTo(20.5, 20.5)
            break
        case "sort":
            c.moveTo(4, 7); c.lineTo(20, 7); c.moveTo(4, 12); c.lineTo(15, 12); c.moveTo(4, 17); c.lineTo(10, 17)
            break
        case "back":
            c.moveTo(15, 4.5); c.lineTo(7.5, 12); c.lineTo(15, 19.5)
            break
        case "close":
            c.moveTo(6, 6); c.lineTo(18, 18); c.moveTo(18, 6); c.lineTo(6, 18)
            break
        case "book":
            c.moveTo(12, 6); c.bezierCurveTo(9, 4, 5, 4, 3, 5); c.lineTo(3, 19); c.bezierCurveTo(5, 18, 9, 18, 12, 20)
            c.bezierCurveTo(15, 18, 19, 18, 21, 19); c.lineTo(21, 5); c.bezierCurveTo(19, 4, 15, 4, 12, 6); c.lineTo(12, 20)
            break
        case "user":
            c.arc(12, 8, 4, 0, Math.PI * 2); c.moveTo(4, 21); c.bezierCurveTo(4.5, 14, 19.5, 14, 20, 21)
            break
        case "bookmark":
            c.moveTo(6, 3); c.lineTo(18, 3); c.lineTo(18, 21); c.lineTo(12, 16.5); c.lineTo(6, 21); c.closePath()
            break
        case "clock":
            c.arc(12, 12, 8.5, 0, Math.PI * 2); c.moveTo(12, 7); c.lineTo(12, 12); c.lineTo(15.5, 14)
            break
        case "list":
            c.moveTo(8, 6); c.lineTo(20, 6); c.moveTo(8, 12); c.lineTo(20, 12); c.moveTo(8, 18); c.lineTo(20, 18)
            c.moveTo(4, 6); c.lineTo(4.2, 6); c.moveTo(4, 12); c.lineTo(4.2, 12); c.moveTo(4, 18); c.lineTo(4.2, 18)
            break
        case "refresh":
            c.arc(12, 12, 7.5, -Math.PI * 0.2, Math.PI * 1.6); c.moveTo(19.5, 4); c.lineTo(19.3, 8.6); c.lineTo(14.8, 8.2)
            break
        case "swap":
            c.moveTo(4, 8); c.lineTo(19, 8); c.moveTo(15.5, 4.5); c.lineTo(19, 8); c.lineTo(15.5, 11.5)
            c.moveTo(20, 16); c.lineTo(5, 16); c.moveTo(8.5, 12.5); c.lineTo(5, 16); c.lineTo(8.5, 19.5)
            break
        case "stop":
            c.rect(6.5, 6.5, 11, 11); c.fill()
            break
        case "chevron":
            c.moveTo(9, 5); c.lineTo(16, 12); c.lineTo(9, 19)
            break
        case "download":
            c.moveTo(12, 4); c.lineTo(12, 15); c.moveTo(7.5, 10.5); c.lineTo(12, 15); c.lineTo(16.5, 10.5); c.moveTo(5, 19.5); c.lineTo(19, 19.5)
            break
        case "trash":
            c.moveTo(4, 7); c.lineTo(20, 7); c.moveTo(9, 7); c.lineTo(9.5, 4); c.lineTo(14.5, 4); c.lineTo(15, 7)
            c.moveTo(6, 7); c.lineTo(7, 20); c.lineTo(17, 20); c.lineTo(18, 7)
            break
        case "share":
            c.arc(18, 5.5, 2.5, 0, Math.PI * 2); c.moveTo(8.5, 12); c.arc(6, 12, 2.5, 0, Math.PI * 2); c.moveTo(20.5, 18.5); c.arc(18, 18.5, 2.5, 0, Math.PI * 2)
            c.moveTo(8.2, 10.8); c.lineTo(15.8, 6.7); c.moveTo(8.2, 13.2); c.lineTo(15.8, 17.3)
            break
        case "send":
            c.moveTo(3, 11); c.lineTo(21, 3.5); c.lineTo(15, 20.5); c.lineTo(11, 13); c.closePath(); c.moveTo(11, 13); c.lineTo(21, 3.5)
            break
        case "doc":
            c.moveTo(6, 3); c.lineTo(14, 3); c.lineTo(19, 8); c.lineTo(19, 21); c.lineTo(6, 21); c.closePath(); c.moveTo(9, 12); c.lineTo(16, 12); c.moveTo(9, 16); c.lineTo(16, 16)
            break
        case "shield":
            c.moveTo(12, 3); c.lineTo(19.5, 6); c.lineTo(19.5, 12); c.bezierCurveTo(19.5, 16.5, 16, 19.5, 12, 21); c.bezierCurveTo(8, 19.5, 4.5, 16.5, 4.5, 12); c.lineTo(4.5, 6); c.closePath()
            break
        case "info":
            c.arc(12, 12, 8.5, 0, Math.PI * 2); c.moveTo(12, 11); c.lineTo(12, 16.5); c.moveTo(12, 7.6); c.lineTo(12, 7.8)
            break
        case "database":
            c.ellipse(5, 3.5, 14, 5); c.moveTo(5, 6); c.lineTo(5, 18); c.bezierCurveTo(5, 21.5, 19, 21.5, 19, 18); c.lineTo(19, 6)
            break
        case "font":
            c.moveTo(5, 20); c.lineTo(12, 4); c.lineTo(19, 20); c.moveTo(8, 14); c.lineTo(16, 14)
            break
        case "warning":
            c.moveTo(12, 3.5); c.lineTo(21.5, 20); c.lineTo(2.5, 20); c.closePath(); c.moveTo(12, 9.5); c.lineTo(12, 14); c.moveTo(12, 17); c.lineTo(12, 17.2)
            break
        }
        c.stroke()
    }
}
