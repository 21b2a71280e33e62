/*
 * Encodes a text into a matrix of black and white modules and paints it. Encoding happens when the
 * text changes and its result is kept, so a repaint only draws. The static encode and draw
 * functions use no item state, so they also work without an item.
 */
#include "account/poster/QrCodeItem.h"

#include <QPainter>
#include <cmath>
#include <qrencode.h>

namespace yj {

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setFillColor(Qt::white);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Modules and size are replaced together before the signal, because moduleCount is announced
    // by textChanged too.
    m_modules = encode(text, &m_size);
    emit textChanged();
    update();
}

void QrCodeItem::setMargin(qreal margin)
{
    if (qFuzzyCompare(margin, m_margin))
        return;
    m_margin = margin;
    emit marginChanged();
    update();
}

QVector<bool> QrCodeItem::encode(const QString &text, int *size)
{
    *size = 0;
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits; a text too long for any gives
    // null.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code)
        return {};
    QVector<bool> modules(code->width * code->width);
    // Only the lowest bit holds the colour; the others describe the module's role.
    for (int i = 0; i < modules.size(); ++i)
        modules[i] = code->data[i] & 1;
    *size = code->width;
    QRcode_free(code);
    return modules;
}

void QrCodeItem::draw(QPainter *painter, const QRectF &box, qreal margin, const QVector<bool> &modules, int size)
{
    painter->fillRect(box, Qt::white);
    if (size <= 0)
        return;
    const QRectF symbol = box.adjusted(margin, margin, -margin, -margin);
    // The pitch comes from the width alone: a box 220 wide with margin 10 and 25 modules gives 8.
    const qreal module = symbol.width() / size;
    // Whole-pixel edges: neighbouring modules meet without seams.
    auto edge = [](qreal v) { return std::round(v); };
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!modules[y * size + x])
                continue;
            // With a left edge of 10 and a pitch of 6.7, the first column spans 10 to 17 and the
            // second 17 to 23.
            const qreal left = edge(symbol.left() + x * module);
            const qreal top = edge(symbol.top() + y * module);
            const qreal right = edge(symbol.left() + (x + 1) * module);
            const qreal bottom = edge(symbol.top() + (y + 1) * module);
            painter->fillRect(QRectF(left, top, right - left, bottom - top), Qt::black);
        }
    }
}

void QrCodeItem::paint(QPainter *painter) { draw(painter, QRectF(0, 0, width(), height()), m_margin, m_modules, m_size); }

} // namespace yj
