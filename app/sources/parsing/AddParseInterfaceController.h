#pragma once

#include "sources/common/RouteBoundController.h"
#include "sources/records/ParseInterface.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace yj {

// The dialog "添加解析接口": code, main and backup address, checked and
// stored in `bendijiexi`. Registered by the dialog in its route's scope.
class AddParseInterfaceController : public RouteBoundController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString mainUrl READ mainUrl WRITE setMainUrl NOTIFY mainUrlChanged)
    Q_PROPERTY(QString backupUrl READ backupUrl WRITE setBackupUrl NOTIFY backupUrlChanged)

public:
    using Rows = std::optional<QList<ParseInterface>>;
    // How the user's rows of a code are read (the store; tests make it fail).
    using RowReader = std::function<QCoro::Task<Rows>(const QString &code)>;

    explicit AddParseInterfaceController(QObject *parent = nullptr);

    // "添加": the field checks, then the save (not awaited).
    Q_INVOKABLE void validateParseInterfaceInput();
    QCoro::Task<void> saveParseInterface();

    static void setRowReaderForTesting(RowReader reader);

    QString code() const { return m_code; }
    QString mainUrl() const { return m_mainUrl; }
    QString backupUrl() const { return m_backupUrl; }
    void setCode(const QString &v);
    void setMainUrl(const QString &v);
    void setBackupUrl(const QString &v);

signals:
    void codeChanged();
    void mainUrlChanged();
    void backupUrlChanged();
    void saveFinished(bool stored);

private:
    QString m_code;
    QString m_mainUrl;
    QString m_backupUrl;
};

} // namespace yj
