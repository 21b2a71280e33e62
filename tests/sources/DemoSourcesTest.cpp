// The demo site's real content (scripts/demo) served in-process: a first run
// held on the welcome page imports the second sample subscription from the
// hub and lands on the main tabs; an API source typed in the pushed hub is
// published to the demo's endpoint and its address imports back.

#include "SourcesFixture.h"

#include "demo/DemoSite.h"
#include "frame/net/HttpHelpers.h"
#include "frame/welcome/WelcomeController.h"
#include "sources/local/AddApiSourceController.h"
#include "sources/local/LocalSourcesController.h"
#include "sources/subscriptions/AddSubscriptionController.h"
#include "sources/subscriptions/SubscriptionListController.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

class DemoSourcesTest : public SourcesFixture {
protected:
    // The site is a member and so already exists when this runs. The settings are pointed at it
    // before a controller is made, so that no request of the tests goes to an address outside this
    // process.
    void SetUp() override
    {
        SourcesFixture::SetUp();
        ASSERT_TRUE(site.isListening());
        const QString base = site.base();
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::ErrorReportUrl, base + "/error.php");
        s.setValue(settings_keys::ProbePortalFirst, base + "/portal/");
        s.setValue(settings_keys::ProbePortalSecond, base + "/portal/");
        s.setValue(settings_keys::ScrambledFirst, base + "/dy");
        s.setValue(settings_keys::ScrambledSecond, base + "/pub*li~sh.php"); // as settings.ini stores it
        ConfigGlobals::instance().setServiceBaseUrl(base + "/");
    }
    // "添加订阅" in a dialog over the hub; waits until the import ends.
    void importSubscription(const QString &address, bool firstRun)
    {
        // Each call opens a further dialog. A refused import leaves its dialog on the stack, which
        // the stack checks below count on.
        auto *dialog = openDialog<AddSubscriptionController>();
        // Listens before the import starts, so a signal sent during the call itself is not missed.
        QSignalSpy done(dialog, &AddSubscriptionController::importFinished);
        dialog->setAddress(address);
        dialog->validateSubscriptionAddress(firstRun);
        ASSERT_TRUE(spinUntil([&] { return !done.isEmpty(); }, 10000)) << address.toStdString();
        // The condition never holds, so this just runs the event loop for 30 ms. Page changes and
        // deletions that follow the signal are then done before the caller looks.
        spinUntil([] { return false; }, 30);
    }

    demo::DemoSite site{demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR)), 0};
};

TEST_F(DemoSourcesTest, FirstRunHeldByTheSwitchImportsTheSecondSubscription)
{
    // The start switch holds this app's title.
    const QString title = FrameSettings::instance().appTitleText();
    // Replaces the site's own answer for this address. The id "kouling" gets a list that names
    // this app's title, which makes the welcome page hold; other ids are still served from the
    // demo's files, or with 404 where there is no such file.
    site.fake().route(QStringLiteral("/api.php"), [this, title](const RecordedRequest &r) {
        if (r.query("id") == "kouling")
            return FakeResponse::text(QByteArray::fromStdString(
                json::array({{{"kouling", title.toStdString()}, {"type", 500}}}).dump()));
        const auto text = site.readText(QStringLiteral("/api/%1.json").arg(r.query("id")));
        return text ? FakeResponse::text(*text, "text/html; charset=utf-8") : FakeResponse::code(404);
    });
    // The id of the new page is the controller's scope, which ties the controller to the welcome
    // page.
    const int welcome = Navigator::instance().replaceAll(QStringLiteral("/lanjie"));
    auto *controller = ControllerRegistry::instance().put<WelcomeController>(new WelcomeController, ControllerScope(welcome));
    QSignalSpy decided(controller, &WelcomeController::switchDecided);
    ASSERT_TRUE(spinUntil([&] { return !decided.isEmpty(); }, 10000));
    EXPECT_TRUE(decided.first().first().toBool()) << "held";
    // The test has not imported anything yet: this first subscription is stored by the welcome
    // page on its own, even while it holds.
    ASSERT_TRUE(spinUntil([] { return rows(video_tables::Subscriptions).size() == 1; }));
    EXPECT_EQ(stack(), QStringList{"/lanjie"});

    // "添加订阅/本地源": the hub over the welcome page, first run.
    controller->openSourceHub();
    // The hub was opened by the welcome controller and not by the fixture's openHub, so the
    // fixture has to be told its id before controllers are registered in it.
    hubId = Navigator::instance().topId();
    registerInHub<SubscriptionListController>();
    registerInHub<LocalSourcesController>();

    // This is the subscription the welcome page has already stored, so it is refused as a
    // duplicate and no page closes.
    importSubscription(site.base() + "/dy/dynew.json", true);
    EXPECT_EQ(toasts(), QStringList{"不要重复添加"});
    EXPECT_EQ(stack(), (QStringList{"/lanjie", "dialog", "dialog"})) << "the hub and its dialog stay";

    importSubscription(site.base() + "/dy/second.json", true);
    // A successful import at first run replaces the whole stack, including the dialog left over
    // from the refused attempt.
    EXPECT_EQ(stack(), QStringList{"/"});
    EXPECT_TRUE(hasSourcesFlag());
    const auto stored = rows(video_tables::Subscriptions);
    ASSERT_EQ(stored.size(), 2u);
    // The automatic subscription is row 0 and the imported one row 1. The JSON type keeps key
    // order, so the order of the columns is compared too.
    EXPECT_EQ(stored[1], (json{{"dyname", "演示订阅二"},
                               {"dyurl", (site.base() + "/dy/second.json").toStdString()},
                               {"dyzz", "second@example.com"}}));
}

TEST_F(DemoSourcesTest, TypedApiSourcePublishedImportsBack)
{
    // Not a first run: the main tabs lie under the hub, and adding a source returns to the hub.
    openHub(false);
    auto *local = registerInHub<LocalSourcesController>();
    registerInHub<SubscriptionListController>();

    auto *add = openDialog<AddApiSourceController>();
    add->setName("我的演示源");
    add->setAddress(site.base() + "/cms/json/api.php/provide/vod");
    await(add->runAddApiSource(false));
    EXPECT_EQ(toasts(), QStringList{"添加成功"});
    // The add goes through the dialog's controller; the hub's list must notice it and reload by
    // itself.
    ASSERT_TRUE(spinUntil([local] { return local->apiRows().size() == 1; }));
    // The derived search address answers the demo's catalogue.
    const auto reply = await(httpGetText(local->apiRows()[0].searchurl + "a", 5));
    // The typed address ends in /provide/vod, so its search prefix ends in "?ac=detail&wd=" and
    // the request above searched for "a".
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->text.contains("\"list\"") || reply->isJson);

    DialogService::instance().open(QUrl(QString::fromLatin1(LocalSourcesController::GenerateDialogPage))); // not awaited
    local->setPublishName("我发布的订阅");
    local->setPublishEmail("publisher@example.com");
    // The task is kept because it pauses at the result dialog and ends only after that has been
    // answered.
    auto publishing = local->publishSubscription();
    // The other dialogs opened so far are in the history as well, so the last entry is compared by
    // its page and not just counted.
    ASSERT_TRUE(spinUntil([] {
        return DialogService::instance().history().last().message.endsWith("PublishResultDialog.qml");
    }, 10000));
    ASSERT_TRUE(answerDialog("复制到剪切板"));
    await(std::move(publishing));
    // The published address is known to the test only through the clipboard, the same way a user
    // would pass it on.
    const QString address = clipboard();
    EXPECT_TRUE(address.startsWith(site.base() + "/dy/published/")) << address.toStdString();

    // Drops the toasts of adding and copying, so that the check below sees those of the import
    // alone.
    ToastService::instance().clearHistory();
    importSubscription(address, false);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(",").toStdString();
    const auto stored = rows(video_tables::Subscriptions);
    ASSERT_EQ(stored.size(), 1u);
    // Name and e-mail went out in the published document and come back through the import, which
    // proves the round trip.
    EXPECT_EQ(stored[0]["dyname"], "我发布的订阅");
    EXPECT_EQ(stored[0]["dyzz"], "publisher@example.com");
    // The import closed its own dialog. The one left is the publishing dialog opened above.
    EXPECT_EQ(stack(), (QStringList{"/", "SourceManagementPage", "dialog"})) << "the publishing dialog stays";
}

} // namespace
