#pragma once

// The account service in tests: a LoopbackFake on 127.0.0.1 with the eight
// endpoints of DemoAccountService (forms, replies, per-path fault variants)
// and the error-report endpoint "/error.php", everything recorded.
//
//     AccountServiceFake account;              // service base: account.base()
//     account.service.users["ann"] = {"pw", 40};
//     account.service.setVariant("/share/time.php", Variant::Status500);
//     ... run the code under test ...
//     account.formOf("/share/login.php");      // the last form sent there
//     account.errorReports();                  // the reports received
//
// install() points ConfigGlobals' service base and the error-report setting
// at it and lengthens the account time-outs, so that a loaded machine never
// turns a slow answer into a failure; stallsEndAfter() shortens the wait for a
// reply for the tests of a stalled service. The destructor puts the time-outs
// back.

#include "demo/DemoAccountService.h"
#include "fake/LoopbackFake.h"

#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>

namespace yj::test {

class AccountServiceFake {
public:
    using Variant = demo::DemoAccountService::Variant;

    AccountServiceFake();
    ~AccountServiceFake();

    // The service base, ending in "/".
    QString base() const { return fake.url(QStringLiteral("/")); }
    void install();
    // A reply that does not come fails after `ms` (the connect keeps its time).
    void stallsEndAfter(int ms);

    // The last form POSTed to that path, decoded, in order (empty when none).
    QList<QPair<QString, QString>> formOf(const QString &path) const;
    QStringList formNames(const QString &path) const;
    int countOf(const QString &path) const { return int(fake.requestsTo(path).size()); }
    // The error reports received, as JSON objects.
    QList<nlohmann::ordered_json> errorReports() const;

    LoopbackFake fake;
    demo::DemoAccountService service;
};

} // namespace yj::test
