/*
 * Turns a comment view into a finished image: the text is squeezed to one line, measured with
 * cached font metrics and painted, with a translucent rounded box and a blurred shadow behind it
 * when the pill flag is set. Measuring and drawing share one cached style and one size function,
 * so a caller can lay out a comment before rendering it. Cutting a long text is a separate step
 * that neither of them takes: a caller who wants the limit passes on the result of
 * drawnDanmakuView.
 */
#include "playback/danmaku/DanmakuRenderer.h"

#include "frame/theme/ThemeState.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <memory>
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

// Two passes of a box blur over the alpha of a premultiplied image: close
// enough to a Gaussian of the given radius for a 1-2 px text shadow. The
// result is black with the blurred alpha.
void blurAlpha(QImage &image, int radius)
{
    if (radius <= 0)
        return;
    const int w = image.width(), h = image.height();
    // Counted in pixels, not bytes, so this holds only for formats of 4 bytes a pixel; it is also
    // the step from one row to the next in a column.
    const qsizetype stride = image.bytesPerLine() / 4;
    auto *px = reinterpret_cast<QRgb *>(image.bits());
    std::vector<int> line(size_t(std::max(w, h)));
    const int span = 2 * radius + 1;
    // Blurs one row or column in place. The alphas are copied to `line` first, since the sliding
    // sum still needs values already overwritten. Indexes past an end take the edge pixel: with
    // radius 1, alphas 0, 90, 0 keep a sum of 90 and become 30, 30, 30.
    const auto run = [&](QRgb *first, qsizetype step, int count) {
        for (int i = 0; i < count; ++i)
            line[size_t(i)] = qAlpha(first[i * step]);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += line[size_t(std::clamp(i, 0, count - 1))];
        for (int i = 0; i < count; ++i) {
            first[i * step] = qRgba(0, 0, 0, sum / span);
            sum += line[size_t(std::min(i + radius + 1, count - 1))] - line[size_t(std::max(i - radius, 0))];
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            run(px + y * stride, 1, w);
        for (int x = 0; x < w; ++x)
            run(px + x, stride, h);
    }
}

// The font of a comment and its metrics, made once per style.
struct FontStyle {
    QFont font;
    QFontMetricsF metrics;
};

const FontStyle &fontStyle(int pointSize, bool pill)
{
    // Entries are held by pointer and never removed, so a returned reference stays valid when the
    // hash grows and moves its entries.
    static QHash<int, std::shared_ptr<FontStyle>> cache;
    // Size and weight share one integer: 16 points gives 32 plain and 33 as a pill.
    const int key = pointSize * 2 + (pill ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont font;
        font.setPointSizeF(pointSize);
        if (pill)
            font.setWeight(QFont::DemiBold);
        it = cache.insert(key, std::make_shared<FontStyle>(FontStyle{font, QFontMetricsF(font)}));
    }
    return **it;
}

} // namespace

QColor danmakuPillBackground(const QColor &textColour)
{
    return ThemeState::relativeLuminance(textColour) > 0.5 ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26);
}

DanmakuView drawnDanmakuView(const DanmakuView &view, bool *cut)
{
    const bool longer = view.text.size() > MaxDrawnDanmakuChars;
    if (cut)
        *cut = longer;
    if (!longer)
        return view;
    DanmakuView drawn = view;
    // Never half a surrogate pair at the cut.
    qsizetype end = MaxDrawnDanmakuChars;
    if (view.text.at(end - 1).isHighSurrogate())
        --end;
    // The ellipsis comes on top of the limit, so the result can be 201 units long.
    drawn.text = view.text.left(end) + QChar(0x2026);
    return drawn;
}

QSizeF danmakuImageSize(const DanmakuView &view)
{
    const FontStyle &style = fontStyle(view.pointSize, view.pill);
    const qreal textWidth = std::ceil(style.metrics.horizontalAdvance(view.text.simplified()));
    const qreal textHeight = std::ceil(style.metrics.height());
    const qreal extra = view.pill ? 2 : 0; // room for the shadow
    return {textWidth + (view.pill ? 2 * PadX : 0) + extra, textHeight + (view.pill ? 2 * PadY : 0) + extra};
}

QImage renderDanmakuImage(const DanmakuView &view, qreal dpr)
{
    const FontStyle &style = fontStyle(view.pointSize, view.pill);
    const QFont &font = style.font;
    const QFontMetricsF &metrics = style.metrics;
    const QString text = view.text.simplified(); // one line, as plain text
    const qreal padX = view.pill ? PadX : 0;
    const qreal padY = view.pill ? PadY : 0;
    const QSizeF logical = danmakuImageSize(view);

    // Sized in device pixels, and at least 1 x 1 because an empty plain text has no width and a
    // null image cannot be painted on.
    QImage image((logical * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    // drawText takes the baseline, hence the ascent below the top padding.
    const QPointF textOrigin(padX, padY + metrics.ascent());

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (view.pill) {
        p.setPen(Qt::NoPen);
        p.setBrush(danmakuPillBackground(view.colour));
        // Leaves out the 2 units that danmakuImageSize added for the shadow.
        const QRectF box(0, 0, logical.width() - 2, logical.height() - 2);
        // A box 30 high gets radius 15, so its ends are half circles; the full 30 needs a height
        // of 60.
        const qreal radius = std::min(PillRadius, box.height() / 2);
        p.drawRoundedRect(box, radius, radius);

        // The shadow: the text in black, blurred, at 70 %, offset 1, 1.
        QImage shadow(image.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        shadow.setDevicePixelRatio(dpr);
        {
            // The block ends this painter before blurAlpha writes to the pixels directly.
            QPainter sp(&shadow);
            sp.setRenderHint(QPainter::TextAntialiasing);
            sp.setFont(font);
            sp.setPen(Qt::black);
            sp.drawText(textOrigin + QPointF(ShadowOffset, ShadowOffset), text);
        }
        // The blur counts device pixels, so its radius grows with the ratio: 1.5 rounds to 2 at a
        // ratio of 1, and it is 3 at 2.
        blurAlpha(shadow, int(std::lround(ShadowBlur * dpr / 2)));
        p.setOpacity(0.7);
        p.drawImage(QPointF(0, 0), shadow);
        p.setOpacity(1);
    }
    p.setFont(font);
    p.setPen(view.colour.isValid() ? view.colour : QColor(Qt::white));
    p.drawText(textOrigin, text);
    // The painter must let go of the image before it is returned.
    p.end();
    return image;
}

} // namespace yj
