import QtQuick

// Drifting dots and soft circles behind the splash. Repainted whenever
// `tick` changes (the entrance animation), then at rest.
Canvas {
    id: particleCanvas
    property bool dark: false
    property real tick: 0
    onTickChanged: requestPaint()
    onDarkChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const w = width, h = height
        const t = Date.now() / 1000
        ctx.clearRect(0, 0, w, h)
        for (let i = 0; i < 30; ++i) {
            let x = w * ((31 * i) % 100) / 100 + 20 * Math.sin(0.5 * t + i)
            let y = h * ((73 * i) % 100) / 100 + 15 * Math.cos(0.3 * t + 2 * i)
            x = Math.max(0, Math.min(w, x))
            y = Math.max(0, Math.min(h, y))
            const s = Math.abs(Math.sin(t + i))
            const r = 2 + 3 * s
            const alpha = Math.round(255 * (dark ? 0.05 + 0.03 * s : 0.1 + 0.05 * s)) / 255
            ctx.fillStyle = Qt.rgba(1, 1, 1, alpha)
            ctx.beginPath()
            ctx.arc(x, y, r, 0, 2 * Math.PI)
            ctx.fill()
        }
        for (let j = 0; j < 5; ++j) {
            const cx = w * (0.2 + 0.2 * Math.sin(0.2 * t + j))
            const cy = h * (0.3 + 0.25 * Math.cos(0.15 * t + j))
            const cr = 50 + 20 * Math.sin(0.5 * t + j)
            ctx.fillStyle = Qt.rgba(1, 1, 1, (dark ? 8 : 20) / 255)
            ctx.beginPath()
            ctx.arc(cx, cy, cr, 0, 2 * Math.PI)
            ctx.fill()
        }
    }
}
