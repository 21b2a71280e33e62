#include "ContrastCheck.h"

#include "ScreenItems.h"
#include "frame/theme/ThemeState.h"

#include <QFont>
#include <QHash>
#include <QJSValue>
#include <QLineF>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace yj::test {

namespace {

// Body text needs 4.5:1; large text and icons 3:1.
constexpr double BodyRatio = 4.5;
constexpr double LargeRatio = 3.0;
// Large text: 18 pt (24 px), or 14 pt (18.66 px) bold.
constexpr double LargePixels = 24.0;
constexpr double LargeBoldPixels = 18.66;
// Layers above a picture that cover it this much stand for it alone.
constexpr double CoversPicture = 0.85;

// One item as the window draws it.
struct Drawn {
    QQuickItem *item = nullptr;
    QRectF bounds;   // its rectangle in the scene
    QRectF clip;     // what its clipping ancestors leave of the scene
    double opacity;  // its own and its ancestors'
};

// The window's visible items in the order they are drawn: an item's
// children of negative z before it, the others after it, each group by z.
void collect(QQuickItem *item, const QRectF &clip, double opacity, QList<Drawn> &out)
{
    if (!item->isVisible())
        return;
    opacity *= item->opacity();
    const QRectF bounds = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF inner = item->clip() ? clip.intersected(bounds) : clip;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        if (child->z() < 0)
            collect(child, inner, opacity, out);
    out << Drawn{item, bounds, clip, opacity};
    for (QQuickItem *child : children)
        if (child->z() >= 0)
            collect(child, inner, opacity, out);
}

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// Marked as decoration (a watermark), or inside something so marked.
bool decorative(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        for (const QObject *child : p->children())
            if (child->inherits("QQuickAccessibleAttached") && child->property("ignored").toBool())
                return true;
    return false;
}

bool isPicture(const QQuickItem *item)
{
    return item->inherits("QQuickImageBase") || item->inherits("QQuickBorderImage");
}

// Where the item's text (or glyph) is drawn, in its own coordinates.
QPointF textCentre(const QQuickItem *item)
{
    const double w = item->width();
    const double h = item->height();
    if (!isTextItem(item))
        return {w / 2, h / 2};
    const double cw = std::min(item->property("contentWidth").toDouble(), w);
    const double ch = std::min(item->property("contentHeight").toDouble(), h);
    const double left = item->property("leftPadding").toDouble();
    const double right = item->property("rightPadding").toDouble();
    const double top = item->property("topPadding").toDouble();
    const double bottom = item->property("bottomPadding").toDouble();
    double x = (left + w - right) / 2;
    switch (item->property("effectiveHorizontalAlignment").toInt()) {
    case Qt::AlignLeft: x = left + cw / 2; break;
    case Qt::AlignRight: x = w - right - cw / 2; break;
    default: break;
    }
    double y = (top + h - bottom) / 2;
    switch (item->property("verticalAlignment").toInt()) {
    case Qt::AlignTop: y = top + ch / 2; break;
    case Qt::AlignBottom: y = h - bottom - ch / 2; break;
    default: break;
    }
    return {std::clamp(x, 0.0, std::max(w, 0.0)), std::clamp(y, 0.0, std::max(h, 0.0))};
}

// Inside the item's shape: its rectangle less a rounded rectangle's corners.
bool coversPoint(const QQuickItem *item, QPointF local)
{
    const double w = item->width();
    const double h = item->height();
    if (local.x() < 0 || local.y() < 0 || local.x() > w || local.y() > h)
        return false;
    if (!item->inherits("QQuickRectangle"))
        return true;
    const double r = std::min(item->property("radius").toDouble(), std::min(w, h) / 2);
    if (r <= 0)
        return true;
    const double cx = std::clamp(local.x(), r, w - r);
    const double cy = std::clamp(local.y(), r, h - r);
    return std::hypot(local.x() - cx, local.y() - cy) <= r;
}

// A gradient's colour at t (0 to 1) from its stops.
std::optional<QColor> gradientAt(QObject *gradient, double t)
{
    QQmlListReference stops(gradient, "stops");
    QList<QPair<double, QColor>> list;
    for (qsizetype i = 0; i < stops.count(); ++i)
        if (QObject *s = stops.at(i))
            list << qMakePair(s->property("position").toDouble(), s->property("color").value<QColor>());
    if (list.isEmpty())
        return std::nullopt;
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    if (t <= list.first().first)
        return list.first().second;
    for (qsizetype i = 1; i < list.size(); ++i)
        if (t <= list[i].first) {
            const auto &[p0, c0] = list[i - 1];
            const auto &[p1, c1] = list[i];
            const double f = p1 > p0 ? (t - p0) / (p1 - p0) : 1;
            return QColor::fromRgbF(float(c0.redF() + (c1.redF() - c0.redF()) * f),
                                    float(c0.greenF() + (c1.greenF() - c0.greenF()) * f),
                                    float(c0.blueF() + (c1.blueF() - c0.blueF()) * f),
                                    float(c0.alphaF() + (c1.alphaF() - c0.alphaF()) * f));
        }
    return list.last().second;
}

// What an item draws at a point of its own: nothing, a colour (alpha as
// drawn), or something whose colour is not known (a picture).
struct Layer {
    enum Kind { Nothing, Colour, Picture } kind = Nothing;
    QColor colour;
};

Layer layerOf(const Drawn &d, QPointF local)
{
    QQuickItem *item = d.item;
    if (!(item->flags() & QQuickItem::ItemHasContents) || d.opacity <= 0.001 || isTextItem(item))
        return {};
    // A control's ripple draws only while it is pressed; the shadow of a
    // raised control or popup is drawn from its own background, which is in
    // the tree as well and gives the colour.
    if (QByteArray(item->metaObject()->className()).contains("Ripple"))
        return {};
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (QByteArray(p->metaObject()->className()).startsWith("ElevationEffect"))
            return {};
    if (item->inherits("QQuickRectangle")) {
        QColor colour = item->property("color").value<QColor>();
        const QJSValue gradient = item->property("gradient").value<QJSValue>();
        if (QObject *stops = gradient.isQObject() ? gradient.toQObject() : nullptr) {
            const bool horizontal = stops->property("orientation").toInt() == Qt::Horizontal;
            const double t = horizontal ? local.x() / std::max(item->width(), 1.0)
                                        : local.y() / std::max(item->height(), 1.0);
            if (const auto c = gradientAt(stops, t))
                colour = *c;
        } else if (gradient.isNumber() && gradient.toInt() != 0) {
            return {Layer::Picture, {}}; // a preset gradient
        }
        colour.setAlphaF(float(colour.alphaF() * d.opacity));
        if (colour.alpha() == 0)
            return {};
        return {Layer::Colour, colour};
    }
    // A line icon in one colour: at most that colour where its lines run.
    if (item->inherits("QQuickCanvasItem") && item->property("color").metaType() == QMetaType::fromType<QColor>()) {
        QColor colour = item->property("color").value<QColor>();
        colour.setAlphaF(float(colour.alphaF() * d.opacity));
        return colour.alpha() == 0 ? Layer{} : Layer{Layer::Colour, colour};
    }
    if (isPicture(item)) {
        // An image not (yet) loaded draws nothing.
        if (item->property("status").toInt() != 1)
            return {};
        return {Layer::Picture, {}};
    }
    return {Layer::Picture, {}};
}

// A text of colour emoji only: the font draws them in their own colours,
// whatever the text's colour.
bool onlyColourEmoji(const QString &text)
{
    static const QSet<char32_t> presentedInBmp{0x231A, 0x231B, 0x23F0, 0x23F3, 0x2614, 0x2615, 0x26A1, 0x26BD,
                                               0x26BE, 0x2705, 0x270A, 0x270B, 0x2728, 0x274C, 0x2753, 0x2754,
                                               0x2755, 0x2757, 0x2795, 0x2796, 0x2797, 0x27B0, 0x27BF, 0x2B50,
                                               0x2B55};
    const QList<uint> points = text.toUcs4();
    bool any = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (c == 0xFE0F || c == 0x200D || QChar::isSpace(c) || (c >= 0x1F3FB && c <= 0x1F3FF))
            continue;
        const bool emoji = c >= 0x1F000 || presentedInBmp.contains(c)
                           || (i + 1 < points.size() && points[i + 1] == 0xFE0F);
        if (!emoji)
            return false;
        any = true;
    }
    return any;
}

QString nameOfColour(const QColor &c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

} // namespace

double ContrastCheck::contrast(const QColor &a, const QColor &b) { return ThemeState::contrastRatio(a, b); }

QColor ContrastCheck::over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

QList<ContrastFinding> ContrastCheck::check(const QList<QQuickItem *> &roots)
{
    m_checked = 0;
    m_skipped.clear();
    QList<ContrastFinding> findings;
    QQuickWindow *window = nullptr;
    for (QQuickItem *root : roots)
        if (root && root->window())
            window = root->window();
    if (!window)
        return findings;

    const QRectF scene(0, 0, window->width(), window->height());
    QList<Drawn> drawn;
    collect(window->contentItem(), scene, 1.0, drawn);
    QHash<const QQuickItem *, qsizetype> indexOf;
    for (qsizetype i = 0; i < drawn.size(); ++i)
        indexOf.insert(drawn[i].item, i);
    QColor windowColour = window->color();
    if (windowColour.alpha() == 0)
        windowColour = Qt::white;
    windowColour.setAlpha(255);

    // What lies beneath the point of drawn[index], composed to an opaque
    // colour; nullopt over a picture.
    const auto beneath = [&](qsizetype index, QPointF scenePoint, QString *picture) -> std::optional<QColor> {
        double r = 0, g = 0, b = 0, a = 0; // premultiplied, from the top down
        const auto add = [&](const QColor &c) {
            const double k = (1 - a) * c.alphaF();
            r += k * c.redF();
            g += k * c.greenF();
            b += k * c.blueF();
            a += k;
        };
        for (qsizetype i = index - 1; i >= 0 && a < 0.999; --i) {
            const Drawn &d = drawn[i];
            if (!d.bounds.contains(scenePoint) || !d.clip.contains(scenePoint))
                continue;
            const QPointF local = d.item->mapFromScene(scenePoint);
            if (!coversPoint(d.item, local))
                continue;
            const Layer layer = layerOf(d, local);
            if (layer.kind == Layer::Colour) {
                add(layer.colour);
            } else if (layer.kind == Layer::Picture) {
                if (a >= CoversPicture)
                    return QColor::fromRgbF(float(r / a), float(g / a), float(b / a));
                *picture = describeItem(d.item);
                return std::nullopt;
            }
        }
        if (a < 0.999)
            add(windowColour);
        return QColor::fromRgbF(float(std::min(r, 1.0)), float(std::min(g, 1.0)), float(std::min(b, 1.0)));
    };

    QSet<const QQuickItem *> seen;
    for (QQuickItem *root : roots) {
        if (!root)
            continue;
        QList<QQuickItem *> todo{root};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            if (!item || seen.contains(item) || !item->isVisible())
                continue;
            seen.insert(item);
            todo = item->childItems() + todo;
            if (item->inherits("QQuickWebEngineView"))
                todo.clear(); // its page is checked by its own means
            const auto at = indexOf.constFind(item);
            if (at == indexOf.cend())
                continue;
            const Drawn &d = drawn[*at];

            // What the item shows: a text, or an icon picture tinted with a colour.
            QString text;
            QColor colour;
            bool icon = false;
            if (isTextItem(item)) {
                text = item->property("text").toString();
                if (text.trimmed().isEmpty())
                    continue;
                colour = item->property("color").value<QColor>();
                icon = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
            } else if (item->inherits("QQuickIconImage")) {
                colour = item->property("color").value<QColor>();
                if (colour.alpha() == 0 || item->property("status").toInt() != 1)
                    continue;
                icon = true;
            } else if (item->inherits("QQuickCanvasItem") && item->property("color").metaType() == QMetaType::fromType<QColor>()) {
                // The line icons drawn in one colour.
                colour = item->property("color").value<QColor>();
                icon = true;
            } else {
                continue;
            }
            // An inactive control is exempt, and so is a decoration (what
            // accessibility ignores); so is what is not drawn.
            if (!item->isEnabled() || decorative(item) || colour.alpha() == 0 || d.opacity < 0.05 || item->width() <= 0
                || item->height() <= 0)
                continue;
            const QPointF point = item->mapToScene(textCentre(item));
            if (!scene.contains(point) || !d.clip.contains(point))
                continue;
            // A text's shadow: the same text drawn over it at nearly the same place.
            if (!text.isEmpty()) {
                bool shadow = false;
                for (qsizetype i = *at + 1; i < drawn.size() && !shadow; ++i)
                    shadow = isTextItem(drawn[i].item) && drawn[i].item->property("text").toString() == text
                             && QLineF(drawn[i].bounds.center(), d.bounds.center()).length() < 4;
                if (shadow)
                    continue;
            }
            ++m_checked;
            if (onlyColourEmoji(text)) {
                m_skipped << QStringLiteral("%1 \"%2\": a colour emoji").arg(describeItem(item), text);
                continue;
            }
            QString picture;
            const std::optional<QColor> under = beneath(*at, point, &picture);
            if (!under) {
                m_skipped << QStringLiteral("%1 \"%2\": over %3").arg(describeItem(item), text.left(40), picture);
                continue;
            }
            QColor drawnColour = colour;
            drawnColour.setAlphaF(float(colour.alphaF() * d.opacity));
            const QColor foreground = over(drawnColour, *under);
            const QFont font = item->property("font").value<QFont>();
            const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
            const bool large = pixels >= LargePixels || (font.weight() >= QFont::Bold && pixels >= LargeBoldPixels);
            const double required = icon || large ? LargeRatio : BodyRatio;
            const double ratio = contrast(foreground, *under);
            if (ratio + 1e-9 < required)
                findings << ContrastFinding{item, describeItem(item), text, foreground, *under, ratio, required};
        }
    }
    return findings;
}

QString ContrastCheck::describe(const QList<ContrastFinding> &findings)
{
    QStringList lines;
    for (const ContrastFinding &f : findings)
        lines << QStringLiteral("%1 \"%2\": %3 on %4 = %5:1 (needs %6:1)")
                     .arg(f.path, f.text.left(40), nameOfColour(f.foreground), nameOfColour(f.background))
                     .arg(f.ratio, 0, 'f', 2)
                     .arg(f.required, 0, 'f', 1);
    return lines.join(QLatin1Char('\n'));
}

} // namespace yj::test
