#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// Draws the item of the reader's page view at one global index from the page
// cache: the page (or spread) inside the margins with its counter, the
// loading text, or the end page. Error entries get their text and button in QML.
class ReaderPageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double globalIndex READ globalIndex WRITE setGlobalIndex NOTIFY globalIndexChanged)
    Q_PROPERTY(double firstPageIndex MEMBER m_firstPageIndex NOTIFY globalIndexChanged)
    Q_PROPERTY(int revision MEMBER m_revision WRITE setRevision NOTIFY globalIndexChanged)
public:
    explicit ReaderPageItem(QQuickItem *parent = nullptr);
    double globalIndex() const { return m_index; }
    void setGlobalIndex(double index);
    void setRevision(int revision);
    void paint(QPainter *painter) override;

signals:
    void globalIndexChanged();

private:
    double m_index = 0;
    double m_firstPageIndex = 0;
    int m_revision = 0;
};

} // namespace yj::novels
