/*
 * Paints one slot of the reader's page view, looking its entry up in the shared page cache on each
 * paint. The setters store a number, emit one shared signal and schedule a repaint; paint() then
 * chooses between the end page, the loading text, a page or spread, and the bare background.
 */
#include "novels/reader/ReaderPageItem.h"

#include "novels/reader/ReaderPageCache.h"

#include <QPainter>

namespace yj::novels {

ReaderPageItem::ReaderPageItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ReaderPageItem::setGlobalIndex(double index)
{
    m_index = index;
    emit globalIndexChanged();
    update();
}

// paint() never reads the revision; setting it forces a repaint, so a changed cache entry at an
// unchanged index gets drawn.
void ReaderPageItem::setRevision(int revision)
{
    m_revision = revision;
    emit globalIndexChanged();
    update();
}

void ReaderPageItem::paint(QPainter *painter)
{
    const DisplayConfig &config = defaultDisplayConfig();
    const QRectF area(0, 0, width(), height());
    painter->fillRect(area, QColor::fromRgba(QRgb(quint32(config.backgroundColor))));
    const QColor ink = QColor::fromRgba(QRgb(quint32(config.textColor)));
    const qint64 index = qint64(m_index);
    const ReaderPageEntry *entry = ReaderPageCache::instance().get(index);
    painter->setPen(ink);
    // Before the first page, a missing or text entry gives the end page, while a loading or error
    // entry still reaches its own branch below.
    if (index < qint64(m_firstPageIndex) && (!entry || entry->kind == ReaderPageEntry::Text)) {
        QFont font = painter->font();
        font.setPixelSize(20);
        painter->setFont(font);
        painter->drawText(area, Qt::AlignCenter, QStringLiteral("💪/(ㄒoㄒ)/~~\n探索到世界的尽头\n少年，不要再翻了"));
        return;
    }
    if (!entry)
        return;
    if (entry->kind == ReaderPageEntry::Loading) {
        painter->drawText(area, Qt::AlignCenter, QStringLiteral("加载中"));
        return;
    }
    if (entry->kind != ReaderPageEntry::Text || !entry->page)
        return;
    painter->save();
    painter->translate(config.marginLeft, config.marginTop);
    ReaderPagePainter(*entry->page).paint(painter);
    if (config.isSinglePage != 1 && entry->secondPage) {
        // Same formula as pageContentSize(): width 1000, side margins 20 and gap 40 give 460, so
        // the second page starts 500 right of the first.
        const qreal pageWidth = (width() - config.marginLeft - config.marginRight - config.inSizeMargin) / 2;
        painter->translate(pageWidth + config.inSizeMargin, 0);
        ReaderPagePainter(*entry->secondPage).paint(painter);
    }
    // Drops the margin and spread offsets, as the counter is placed in item coordinates.
    painter->restore();
    QFont small = painter->font();
    small.setPixelSize(12);
    painter->setFont(small);
    QColor faint = ink;
    faint.setAlphaF(0.6);
    painter->setPen(faint);
    // Gives "3/12", or "3/" while the page count is unset.
    const QString counter = QString::number(entry->pageNumber) + QLatin1Char('/')
        + (entry->pageCount ? QString::number(*entry->pageCount) : QString());
    painter->drawText(area.adjusted(0, 0, -config.marginRight, -4), Qt::AlignRight | Qt::AlignBottom, counter);
}

} // namespace yj::novels
