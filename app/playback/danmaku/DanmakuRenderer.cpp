#include "playback/danmaku/DanmakuRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

namespace yj {

namespace {

constexpr qreal PillRadius = 30;
constexpr qreal PadX = 10;
constexpr qreal PadY = 5;
constexpr qreal ShadowOffset = 1;
constexpr qreal ShadowBlur = 3;

double linear(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Two passes of a box blur over the alpha of a premultiplied image: close
// enough to a Gaussian of the given radius for a 1-2 px text shadow.
void blurAlpha(QImage &image, int radius)
{
    if (radius <= 0)
        return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(size_t(std::max(w, h)));
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) { // horizontal
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = qAlpha(row[x]);
            int sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += line[size_t(std::clamp(x, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                row[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[size_t(std::min(x + radius + 1, w - 1))] - line[size_t(std::max(x - radius, 0))];
            }
        }
        for (int x = 0; x < w; ++x) { // vertical
            for (int y = 0; y < h; ++y)
                line[size_t(y)] = qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += line[size_t(std::clamp(y, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[size_t(std::min(y + radius + 1, h - 1))] - line[size_t(std::max(y - radius, 0))];
            }
        }
    }
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor danmakuPillBackground(const QColor &textColour)
{
    return relativeLuminance(textColour) > 0.5 ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26);
}

QImage renderDanmakuImage(const DanmakuView &view, qreal dpr)
{
    QFont font;
    font.setPointSizeF(view.pointSize);
    if (view.pill)
        font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QString text = view.text.simplified(); // one line, as plain text
    const qreal textWidth = std::ceil(metrics.horizontalAdvance(text));
    const qreal textHeight = std::ceil(metrics.height());
    const qreal padX = view.pill ? PadX : 0;
    const qreal padY = view.pill ? PadY : 0;
    const QSizeF logical(textWidth + 2 * padX + (view.pill ? 2 : 0), textHeight + 2 * padY + (view.pill ? 2 : 0));

    QImage image((logical * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    const QPointF textOrigin(padX, padY + metrics.ascent());

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (view.pill) {
        p.setPen(Qt::NoPen);
        p.setBrush(danmakuPillBackground(view.colour));
        const QRectF box(0, 0, logical.width() - 2, logical.height() - 2);
        const qreal radius = std::min(PillRadius, box.height() / 2);
        p.drawRoundedRect(box, radius, radius);

        // The shadow: the text in black, blurred, at 70 %, offset 1, 1.
        QImage shadow(image.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        shadow.setDevicePixelRatio(dpr);
        {
            QPainter sp(&shadow);
            sp.setRenderHint(QPainter::TextAntialiasing);
            sp.setFont(font);
            sp.setPen(Qt::black);
            sp.drawText(textOrigin + QPointF(ShadowOffset, ShadowOffset), text);
        }
        blurAlpha(shadow, int(std::lround(ShadowBlur * dpr / 2)));
        p.setOpacity(0.7);
        p.drawImage(QPointF(0, 0), shadow);
        p.setOpacity(1);
    }
    p.setFont(font);
    p.setPen(view.colour.isValid() ? view.colour : QColor(Qt::white));
    p.drawText(textOrigin, text);
    p.end();
    return image;
}

} // namespace yj
