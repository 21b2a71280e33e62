#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// ImportProgressDialog's state: the latest report of one importBookSources
// run ("正在导入..." at first) and whether it was the last. Once the dialog
// has closed, reports are dropped while the import goes on.
class ImportProgressState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the catalogue page's import")
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)

public:
    using QObject::QObject;

    void start(const QString &address, bool verify);
    void close() { m_closed = true; }

    QString statusText() const { return m_status; }
    bool finished() const { return m_finished; }
    bool closed() const { return m_closed; }
    // Every report shown, oldest first (tests).
    const QStringList &shown() const { return m_shown; }

signals:
    void changed();

private:
    void report(const QString &text, bool finished);

    QString m_status = QStringLiteral("正在导入...");
    bool m_finished = false;
    bool m_closed = false;
    QStringList m_shown;
};

} // namespace yj::novels
