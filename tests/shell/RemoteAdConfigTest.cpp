/*
 * Checks how a downloaded JSON object is copied into the stored advertising settings, first from
 * raw bytes and then over HTTP from a fake server on the loopback address. Each test starts with
 * five known values in a settings file in a temporary folder, and takes a snapshot of the settings
 * to compare with the state after the call. The last test watches the application's events to see
 * when the network objects of a timed-out request are deleted.
 */
#include "AsyncTest.h"
#include "ads/RemoteAdConfig.h"
#include "fake/LoopbackFake.h"
#include "host/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <optional>

using yj::RemoteAdConfig;
using yj::UserDefaults;
using yj::test::FakeResponse;
using yj::test::LoopbackFake;

namespace {

using Stored = std::map<std::string, std::optional<std::string>>;

class RemoteAdConfigTest : public ::testing::Test {
protected:
    // Also called by hand between table cases. It then builds a new UserDefaults on the same file
    // and writes the five values again, so "adid" is back at "old-adid" whatever the last case
    // did.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_shared<UserDefaults>(dir.filePath("defaults.ini"));
        for (const char *key : {"adid", "adkey", "adkai", "adcha", "umid"})
            defaults->setText(key, QStringLiteral("old-") + key);
    }

    Stored stored() const
    {
        Stored result;
        // "other" is read as well, although SetUp never writes it: a configuration member outside
        // the five keys must not reach the settings.
        for (const char *key : {"adid", "adkey", "adkai", "adcha", "umid", "other"}) {
            const auto value = defaults->text(key);
            // An absent key becomes nullopt and an empty text stays an empty string, so a removed
            // value and a blank one compare as different.
            result[key] = value ? std::optional<std::string>(value->toStdString()) : std::nullopt;
        }
        return result;
    }

    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults;
};

struct ApplyCase {
    const char *name;
    QByteArray body;
    bool applied;
    Stored expected;
};

TEST_F(RemoteAdConfigTest, CopiesTextMembersRemovesMissingOnesAndIgnoresTheRest)
{
    const std::optional<std::string> none;
    // Taken once, before the loop. It stays valid for the later cases because SetUp writes the
    // same five values each time.
    const Stored untouched = stored();
    // A missing member removes its stored value, while a member of another type leaves it alone.
    // So {"adkai":"s2"} clears four keys, but "adid":123 keeps "old-adid". The result is true for
    // any of these objects, even when nothing was changed, and false for input that is not a
    // readable JSON object.
    const ApplyCase cases[] = {
        {"all five", R"({"adid":"a1","adkey":"k1","adkai":"s1","adcha":"f1","umid":"u1","other":"x"})", true,
         {{"adid", "a1"}, {"adkey", "k1"}, {"adkai", "s1"}, {"adcha", "f1"}, {"umid", "u1"}, {"other", none}}},
        {"adkai alone", R"({"adkai":"s2"})", true,
         {{"adid", none}, {"adkey", none}, {"adkai", "s2"}, {"adcha", none}, {"umid", none}, {"other", none}}},
        {"non-text members", R"({"adid":123,"adkey":null,"adkai":{"a":1},"adcha":["x"],"umid":true})", true,
         untouched},
        {"empty text is a text", R"({"adid":"","adkey":"k","adkai":"s","adcha":"f","umid":"u"})", true,
         {{"adid", ""}, {"adkey", "k"}, {"adkai", "s"}, {"adcha", "f"}, {"umid", "u"}, {"other", none}}},
        {"list", R"([{"adid":"a"}])", false, untouched},
        {"scalar", R"("adid")", false, untouched},
        {"broken JSON", R"({"adid":"a")", false, untouched},
        {"empty body", "", false, untouched},
        {"not UTF-8", "{\"adid\":\"\xff\xfe\"}", false, untouched},
    };
    for (const ApplyCase &c : cases) {
        SetUp(); // fresh stored values for each case
        EXPECT_EQ(RemoteAdConfig::apply(c.body, *defaults), c.applied) << c.name;
        EXPECT_EQ(stored(), c.expected) << c.name;
    }
}

TEST_F(RemoteAdConfigTest, FetchAppliesAnyJsonObjectWhateverTheStatus)
{
    LoopbackFake fake;
    fake.route("/ok.json", FakeResponse::json(R"({"adid":"new-app","adkai":"new-splash"})"));
    fake.route("/error.json", FakeResponse::json(R"({"adcha":"from-error-page"})", 500));
    fake.route("/page", FakeResponse::html("<html>维护中</html>", 503));

    EXPECT_TRUE(yj::test::await(RemoteAdConfig::fetchAndApply(fake.url("/ok.json"), defaults)));
    EXPECT_EQ(defaults->text("adid"), QString("new-app"));
    EXPECT_EQ(defaults->text("adkai"), QString("new-splash"));
    // The object had no adcha, so the stored "old-adcha" is removed just as in the table above.
    EXPECT_FALSE(defaults->contains("adcha"));

    EXPECT_TRUE(yj::test::await(RemoteAdConfig::fetchAndApply(fake.url("/error.json"), defaults)));
    EXPECT_EQ(defaults->text("adcha"), QString("from-error-page"));
    // The body of the 500 reply is applied in full, removals included: it lacks adid, so "new-app"
    // from the first fetch goes.
    EXPECT_FALSE(defaults->contains("adid"));

    const Stored before = stored();
    EXPECT_FALSE(yj::test::await(RemoteAdConfig::fetchAndApply(fake.url("/page"), defaults)));
    EXPECT_EQ(stored(), before);
    // Three fetches made three requests, so neither the 500 nor the 503 was retried.
    EXPECT_EQ(fake.requests().size(), 3);
}

TEST_F(RemoteAdConfigTest, UnreachableForeignOrOversizedConfigurationChangesNothing)
{
    LoopbackFake fake;
    // The text around the letters adds 11 bytes, so the body is 21 bytes over the limit. It is
    // well-formed JSON with a text adid and would be applied if its size were not checked.
    fake.route("/huge.json", FakeResponse::json("{\"adid\":\"" + QByteArray(RemoteAdConfig::kMaxBodyBytes + 10, 'a') + "\"}"));
    const Stored before = stored();
    const QString refused = QStringLiteral("http://127.0.0.1:%1/ads.json").arg(LoopbackFake::closedPort());
    // The data: address holds a valid empty object. Applied, it would remove all five values, so
    // the unchanged snapshot shows that the address itself was refused.
    for (const QString &url : {refused, QStringLiteral("file:///etc/hostname"), QStringLiteral("qrc:/quillo/HostScene.qml"),
                               QStringLiteral("data:application/json,{}"), QString(), fake.url("/huge.json")}) {
        EXPECT_FALSE(yj::test::await(RemoteAdConfig::fetchAndApply(url, defaults))) << url.toStdString();
        EXPECT_EQ(stored(), before) << url.toStdString();
    }
}

// A request that times out: its reply emits finished from inside its own
// time-out handling and goes on using itself once the signal returns. The
// reply and its manager go from the event loop (deleteLater), never inside
// that emission: deleted there, Qt's network code wrote into the freed reply,
// which AddressSanitizer does not see (valgrind did, in every journey whose
// launch timed out on the advertising configuration).
TEST_F(RemoteAdConfigTest, ATimedOutRequestIsLetGoOfFromTheEventLoop)
{
    LoopbackFake fake;
    // Stays false until the end of the test, so the reply cannot arrive before the 200 ms given to
    // the fetch are over.
    auto never = std::make_shared<std::atomic_bool>(false);
    fake.route("/slow.json", FakeResponse::json("{}").heldUntil(never));
    // The managers the event loop deletes (deleteLater) while the request
    // runs, with the replies they still hold: this request's manager goes
    // there with this request's reply.
    struct DeferredDeletes : QObject {
        QUrl address;
        QStringList seen;
        bool oursLetGo = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // An application-wide filter sees the events of many objects, so all but the deferred
            // deletion of a network manager are passed on at once.
            if (event->type() != QEvent::DeferredDelete || !qobject_cast<QNetworkAccessManager *>(watched))
                return false;
            // Replies are children of the manager that made them and are still alive here, because
            // the filter runs before the manager handles the event.
            for (const QNetworkReply *reply : watched->findChildren<QNetworkReply *>()) {
                seen << reply->url().toString();
                // Other managers may be deleted during the wait, so the address has to match. The
                // reply must also have finished: deleting it while it still runs is not the order
                // being tested.
                if (reply->url() == address && reply->isFinished())
                    oursLetGo = true;
            }
            // Returning true would swallow the event and the manager would never be deleted.
            return false;
        }
    } deletes;
    deletes.address = QUrl(fake.url("/slow.json"));
    // Installed before the fetch starts, since the deletion may already happen while the fetch is
    // awaited.
    QCoreApplication::instance()->installEventFilter(&deletes);
    const Stored before = stored();
    EXPECT_FALSE(yj::test::await(RemoteAdConfig::fetchAndApply(fake.url("/slow.json"), defaults, 200)));
    EXPECT_EQ(stored(), before);
    // The fetch may return before the event loop has reached the deletion, hence the further wait
    // of up to five seconds.
    EXPECT_TRUE(yj::test::spinUntil([&] { return deletes.oursLetGo; }, 5000))
        << "this request's manager was not let go of from the event loop; managers seen with: "
        << deletes.seen.join(u',').toStdString();
    QCoreApplication::instance()->removeEventFilter(&deletes);
    // Lets the held reply go before the fake server, declared first and so destroyed last, is torn
    // down.
    never->store(true);
}

} // namespace
