#pragma once

#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QTextLayout;

namespace yj {

// One laid-out page of chapter text, as the reader's page layout built it.
struct ReaderTextPage {
    qreal bodyTop = 0;                       // where the body starts below a title
    std::shared_ptr<QTextLayout> titleText;  // only on a chapter's first page
    std::shared_ptr<QTextLayout> bodyText;
};

// What painting a page does, in the page's own coordinates.
struct ReaderDrawOp {
    enum Part { Title, Body } part;
    QPointF at; // top-left corner
    bool operator==(const ReaderDrawOp &) const = default;
};

// With a title: the title at (0, 0), the body at (0, bodyTop). Without one:
// the body at (0, 0), whatever bodyTop holds.
std::vector<ReaderDrawOp> pageDrawOps(const ReaderTextPage &page);

// Paints one ReaderTextPage. Sized to the page (a painted item clips to its
// size); the texts are drawn as laid out, with the widths the layout gave.
class ReaderPagePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ReaderPagePainter(QQuickItem *parent = nullptr);

    void setPage(ReaderTextPage page);
    const ReaderTextPage &page() const { return m_page; }
    void paint(QPainter *painter) override;

private:
    ReaderTextPage m_page;
};

} // namespace yj
