#pragma once

#include <QQuickPaintedItem>
#include <QVector>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The QR code of a text: black square modules on white, with a white margin
// around the symbol; error-correction level L, 8-bit mode, the version
// chosen by the length of the text.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    // Modules on a side of the symbol; 0 when the text could not be encoded.
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    int moduleCount() const { return m_size; }

    // The symbol's modules, row by row (true: black); empty on failure.
    static QVector<bool> encode(const QString &text, int *size);
    // Draws the code into the rectangle: white, then the modules.
    static void draw(QPainter *painter, const QRectF &box, qreal margin, const QVector<bool> &modules, int size);

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void marginChanged();

private:
    QString m_text;
    qreal m_margin = 10;
    QVector<bool> m_modules;
    int m_size = 0;
};

} // namespace yj
