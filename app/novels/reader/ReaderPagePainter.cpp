/*
 * Turns a laid-out page into an ordered list of parts with positions, then draws that list in a Qt
 * Quick item. setPage() stores the page and schedules the repaint that reads it.
 */
#include "novels/reader/ReaderPagePainter.h"

#include <QPainter>
#include <QTextLayout>

namespace yj {

std::vector<ReaderDrawOp> pageDrawOps(const ReaderTextPage &page)
{
    std::vector<ReaderDrawOp> ops;
    if (page.titleText) {
        ops.push_back({ReaderDrawOp::Title, QPointF(0, 0)});
        if (page.bodyText)
            ops.push_back({ReaderDrawOp::Body, QPointF(0, page.bodyTop)});
    } else if (page.bodyText) {
        ops.push_back({ReaderDrawOp::Body, QPointF(0, 0)});
    }
    return ops;
}

ReaderPagePainter::ReaderPagePainter(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void ReaderPagePainter::setPage(ReaderTextPage page)
{
    m_page = std::move(page);
    update();
}

void ReaderPagePainter::paint(QPainter *painter)
{
    for (const ReaderDrawOp &op : pageDrawOps(m_page)) {
        // An op names a part rather than holding its layout, so the layout is looked up in the
        // stored page here.
        const auto &layout = op.part == ReaderDrawOp::Title ? m_page.titleText : m_page.bodyText;
        if (layout)
            layout->draw(painter, op.at);
    }
}

} // namespace yj
