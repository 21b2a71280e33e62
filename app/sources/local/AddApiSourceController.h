#pragma once

#include "sources/common/RouteBoundController.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The dialog "添加API源": one local API source typed in (name, address,
// User-Agent) or pasted from the clipboard as the JSON that the local list
// copies. Registered by the dialog in its route's scope; each opening starts
// from the start values.
class AddApiSourceController : public RouteBoundController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString userAgent READ userAgent WRITE setUserAgent NOTIFY userAgentChanged)

public:
    explicit AddApiSourceController(QObject *parent = nullptr);

    // "添加API源".
    Q_INVOKABLE void addApiSource(bool firstRun) { runAddApiSource(firstRun); }
    // "从剪切板导入".
    Q_INVOKABLE void importApiSourceFromClipboard(bool firstRun) { runImportFromClipboard(firstRun); }
    // "点击加入本地交流群".
    Q_INVOKABLE void openGroupLink();

    QCoro::Task<void> runAddApiSource(bool firstRun);
    QCoro::Task<void> runImportFromClipboard(bool firstRun);

    QString name() const { return m_name; }
    QString address() const { return m_address; }
    QString userAgent() const { return m_userAgent; }
    void setName(const QString &v);
    void setAddress(const QString &v);
    void setUserAgent(const QString &v);

signals:
    void nameChanged();
    void addressChanged();
    void userAgentChanged();

private:
    QString m_name;
    QString m_address;
    QString m_userAgent;
};

} // namespace yj
