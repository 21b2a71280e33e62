#pragma once

#include "sources/common/RouteBoundController.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

namespace yj {

// The dialog "添加订阅": fetches the document at the typed address, checks
// it and stores {dyname, dyurl, dyzz}. Registered by the dialog in its
// route's scope.
class AddSubscriptionController : public RouteBoundController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)

public:
    // Connect and receive time-out of the document fetch.
    static constexpr int FetchSeconds = 5;
    // Tests that wait for a silent server shorten it; 0 restores FetchSeconds.
    static void setFetchSecondsForTesting(int seconds);
    static int fetchSeconds();

    explicit AddSubscriptionController(QObject *parent = nullptr);

    // "添加订阅": the address checks, then the import (not awaited).
    Q_INVOKABLE void validateSubscriptionAddress(bool firstRun);
    Q_INVOKABLE void openGroupLink();

    QCoro::Task<void> importSubscription(bool firstRun);
    QCoro::Task<void> saveImportedSubscription(bool firstRun);

    QString address() const { return m_address; }
    void setAddress(const QString &v);
    bool importing() const { return m_importing; }
    const nlohmann::ordered_json &document() const { return m_document; }

signals:
    void addressChanged();
    void importingChanged();
    // The import ended, stored or not (tests wait on it).
    void importFinished(bool stored);

private:
    void setImporting(bool v);

    QString m_address;
    bool m_importing = false;
    nlohmann::ordered_json m_document;
};

} // namespace yj
