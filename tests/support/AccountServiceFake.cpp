/*
 * Joins the demo account service and an error-report route on one loopback server and reads back
 * what was sent there. Construction only sets up the routes; install() then directs the global
 * settings to them. The readers work from the requests recorded so far.
 */
#include "AccountServiceFake.h"

#include "account/service/AccountRequests.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"

namespace yj::test {

AccountServiceFake::AccountServiceFake()
{
    service.linkBase = QStringLiteral("https://yj.example/");
    service.posterUrl = fake.url(QStringLiteral("/poster.png"));
    service.install(fake);
    fake.route("POST", QStringLiteral("/error.php"), FakeResponse::text("ok"));
}

AccountServiceFake::~AccountServiceFake() { setAccountTimeouts({}); }

namespace {
constexpr int kPatientMs = 60000;
}

void AccountServiceFake::install()
{
    ConfigGlobals::instance().setServiceBaseUrl(base());
    FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, fake.url(QStringLiteral("/error.php")));
    setAccountTimeouts({kPatientMs, kPatientMs});
}

// Only the second value, the wait for a reply, becomes shorter; the first stays at 60000 ms.
void AccountServiceFake::stallsEndAfter(int ms) { setAccountTimeouts({kPatientMs, ms}); }

QList<QPair<QString, QString>> AccountServiceFake::formOf(const QString &path) const
{
    const auto requests = fake.requestsTo(path);
    if (requests.isEmpty())
        return {};
    return demo::DemoAccountService::formOf(requests.last().body);
}

QStringList AccountServiceFake::formNames(const QString &path) const
{
    QStringList names;
    for (const auto &[k, v] : formOf(path))
        names << k;
    return names;
}

QList<nlohmann::ordered_json> AccountServiceFake::errorReports() const
{
    QList<nlohmann::ordered_json> out;
    // With exceptions off, a body that is not JSON becomes a discarded value instead of throwing,
    // so it still counts as one report.
    for (const RecordedRequest &r : fake.requestsTo(QStringLiteral("/error.php")))
        out << nlohmann::ordered_json::parse(r.body.toStdString(), nullptr, false);
    return out;
}

} // namespace yj::test
