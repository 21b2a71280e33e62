/*
 * Runs the add-subscription dialog and the subscription list against a loopback server and checks
 * toasts, stored rows, error reports and the route stack. Most tests route a document on the fake,
 * pass its address to import(), then compare the toast history with the subscriptions table.
 * Toasts, recorded requests and rows pile up within a test, so looped cases clear what they
 * compare or give each case its own path. Reports and page changes can follow the import itself,
 * which is why short spins precede some checks.
 */
#include "SourcesFixture.h"

#include "sources/local/LocalSourcesController.h"
#include "sources/subscriptions/AddSubscriptionController.h"
#include "sources/subscriptions/SubscriptionListController.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

// Starts from a document that passes the checks and applies the changes key by key. The text
// "<absent>" removes a key, while nullptr keeps it with a JSON null, so the two cases can be
// tested apart: {{"zhanyuan", "<absent>"}} leaves three keys, {{"apiyuan", nullptr}} leaves four.
json document(const json &changes = json::object())
{
    json d = {{"dyname", "测试订阅"}, {"dyzuozhe", "me@example.com"}, {"apiyuan", json::array()}, {"zhanyuan", json::array()}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().is_string() && it.value() == "<absent>")
            d.erase(it.key());
        else
            d[it.key()] = it.value();
    }
    return d;
}

class SubscriptionsTest : public SourcesFixture {
protected:
    void TearDown() override
    {
        // The fetch time is set through a static call and outlives the controller, so a test that
        // shortens it must not pass it on to the next one.
        AddSubscriptionController::setFetchSecondsForTesting(0);
        SourcesFixture::TearDown();
    }
    // Runs the dialog's "添加订阅" for the address and waits until it ends.
    AddSubscriptionController *import(const QString &address, bool firstRun = false)
    {
        auto *c = openDialog<AddSubscriptionController>();
        c->setAddress(address);
        // The spy has to exist before the call below, or an import that ends at once would go
        // unseen.
        QSignalSpy done(c, &AddSubscriptionController::importFinished);
        // Kept for callers that check the dialog has left the stack after the import.
        lastDialogId = c->routeId();
        c->validateSubscriptionAddress(firstRun);
        // A refused address starts no import and emits no importFinished, so waiting for the
        // signal would only run into the time limit. An import that already ended has filled the
        // spy and goes on.
        if (!c->importing() && done.isEmpty())
            return c; // refused before the fetch
        EXPECT_TRUE(spinUntil([&] { return !done.isEmpty(); }, 15000)) << address.toStdString();
        // The predicate never holds, so this spins the full 20 ms and lets work queued by the
        // finished import run before the caller looks.
        spinUntil([] { return false; }, 20);
        return c;
    }
    void serveDoc(const QString &path, const FakeResponse &r) { fake.route(path, r); }
    static FakeResponse asText(const json &d) { return FakeResponse::text(QByteArray::fromStdString(d.dump())); }
    int lastDialogId = 0;
};

// Valid JSON that is not an object ends silently, with neither toast nor row. Only a body that
// does not parse gives the format toast, and only the 404 gives the access toast together with a
// report.
TEST_F(SubscriptionsTest, ReplyFormsOfTheDocument)
{
    EXPECT_EQ(AddSubscriptionController::FetchSeconds, 5);
    struct Case { const char *name; FakeResponse reply; std::optional<QString> toast; bool stored; };
    const Case cases[] = {
        {"json_declared_object", FakeResponse::json(QByteArray::fromStdString(document().dump())), std::nullopt, true},
        {"object_as_text", asText(document()), std::nullopt, true},
        {"list", FakeResponse::text("[1,2]"), std::nullopt, false},
        {"json_declared_list", FakeResponse::json("[1,2]"), std::nullopt, false},
        {"json_string", FakeResponse::text("\"hello\""), std::nullopt, false},
        {"number", FakeResponse::text("42"), std::nullopt, false},
        {"html_page", FakeResponse::html("<html><body>502 Bad Gateway</body></html>"), QString("JSON格式有误"), false},
        {"not_found", FakeResponse::status(404), QString("接口访问失败请检查"), false},
    };
    int n = 0;
    for (const auto &c : cases) {
        ToastService::instance().clearHistory();
        fake.clearRequests();
        // Each case needs its own address, since one already stored would be refused as a
        // duplicate.
        const QString path = QStringLiteral("/doc%1.json").arg(++n);
        serveDoc(path, c.reply);
        import(fake.url(path));
        EXPECT_EQ(toasts(), c.toast ? QStringList{*c.toast} : QStringList{}) << c.name;
        const auto stored = rows(video_tables::Subscriptions);
        // Rows of earlier cases remain, so the last row's address decides: after "list" it is
        // still /doc2.json, not /doc3.json, and nothing was stored.
        EXPECT_EQ(!stored.empty() && stored.back()["dyurl"] == fake.url(path).toStdString(), c.stored) << c.name;
        spinUntil([] { return false; }, 30);
        EXPECT_EQ(fake.requestsTo("/error.php").size(), QString(c.name) == "not_found" ? 1 : 0) << c.name;
    }
}

TEST_F(SubscriptionsTest, UnreachableAddressesFailWithOneReport)
{
    LoopbackFake silent(LoopbackFake::Mode::Silent);
    AddSubscriptionController::setFetchSecondsForTesting(1);
    for (const QString address : {silent.url("/doc.json"), QStringLiteral("file:///etc/hostname?https://")}) {
        ToastService::instance().clearHistory();
        fake.clearRequests();
        auto *c = import(address);
        EXPECT_EQ(toasts(), QStringList{"接口访问失败请检查"}) << address.toStdString();
        EXPECT_FALSE(c->importing()) << "no spinner left running";
        // Neither address leads to this fake, so the first request it sees is the error report.
        // The spin after it gives a second, unwanted report time to arrive and be counted.
        ASSERT_TRUE(fake.waitForRequests(1));
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(fake.requestsTo("/error.php").size(), 1);
    }
    EXPECT_TRUE(rows(video_tables::Subscriptions).empty());
}

TEST_F(SubscriptionsTest, DocumentChecksInOrder)
{
    struct Case { const char *name; json changes; std::optional<QString> toast; };
    // A contact without "@" passes up to 8 characters and fails at 9. Characters count, not bytes:
    // the CJK contact has 8 of them in 24 bytes of UTF-8. For the two lists, an empty list or even
    // a text counts as present, while null counts the same as a missing key.
    const Case cases[] = {
        {"contact_3_letters", {{"dyzuozhe", "abc"}}, std::nullopt},
        {"contact_8_no_at", {{"dyzuozhe", "abcdefgh"}}, std::nullopt},
        {"contact_9_no_at", {{"dyzuozhe", "abcdefghi"}}, QString("请输入正确的邮箱")},
        {"contact_8_cjk", {{"dyzuozhe", "联系方式八个字符"}}, std::nullopt},
        {"short_with_at", {{"dyzuozhe", "a@b"}}, std::nullopt},
        {"no_contact", {{"dyzuozhe", "<absent>"}}, QString("名称和作者不可为空")},
        {"null_contact", {{"dyzuozhe", nullptr}}, QString("名称和作者不可为空")},
        {"empty_name", {{"dyname", ""}}, QString("名称和作者不可为空")},
        {"api_empty_list_only", {{"zhanyuan", "<absent>"}}, std::nullopt},
        {"api_null_only", {{"apiyuan", nullptr}, {"zhanyuan", "<absent>"}}, QString("Api和zhanyuan不可都为空")},
        {"api_text_only", {{"apiyuan", "x"}, {"zhanyuan", "<absent>"}}, std::nullopt},
        {"neither_list", {{"apiyuan", "<absent>"}, {"zhanyuan", "<absent>"}}, QString("Api和zhanyuan不可都为空")},
    };
    int n = 0;
    for (const auto &c : cases) {
        ToastService::instance().clearHistory();
        // The number stands before ".json" so that no address is part of another: /check1.json
        // does not occur in /check10.json, and the duplicate rule stays out of these cases.
        const QString path = QStringLiteral("/check%1.json").arg(++n);
        serveDoc(path, asText(document(c.changes)));
        import(fake.url(path));
        EXPECT_EQ(toasts(), c.toast ? QStringList{*c.toast} : QStringList{}) << c.name;
        const auto stored = rows(video_tables::Subscriptions);
        EXPECT_EQ(!stored.empty() && stored.back()["dyurl"] == fake.url(path).toStdString(), !c.toast) << c.name;
    }
}

// A new address is refused when a stored one contains it, the same address included. The reverse
// is allowed: a longer address that contains a stored one is a new subscription.
TEST_F(SubscriptionsTest, AddressChecksAndTheSubstringDuplicateRule)
{
    // A numeric name is accepted and stored as the text "7".
    serveDoc("/a.json", asText(document({{"dyname", 7}})));
    // Serves a good document at the shortened address used below ("/a.json" less two characters),
    // so only the duplicate rule can be what refuses it.
    serveDoc("/a.js", asText(document()));
    for (const auto &[address, toast] : {std::pair{QString(""), QString("订阅地址不可为空")},
                                         std::pair{QString("ftp://h/a.json"), QString("请检查地址是否正确")}}) {
        ToastService::instance().clearHistory();
        import(address);
        EXPECT_EQ(toasts(), QStringList{toast});
    }
    // Covers reports too: a failed fetch would have left a request to /error.php here.
    EXPECT_TRUE(fake.requests().isEmpty()) << "nothing fetched";

    const QString stored = fake.url("/a.json");
    import(stored);
    ASSERT_EQ(rows(video_tables::Subscriptions).size(), 1u);
    EXPECT_EQ(rows(video_tables::Subscriptions)[0],
              (json{{"dyname", "7"}, {"dyurl", stored.toStdString()}, {"dyzz", "me@example.com"}}))
        << "exactly the three texts, the address as typed";
    EXPECT_TRUE(hasSourcesFlag());

    ToastService::instance().clearHistory();
    import(stored);                          // the same address
    import(stored.left(stored.size() - 2));  // a part of the stored one
    EXPECT_EQ(toasts(), (QStringList{"不要重复添加", "不要重复添加"}));
    import(stored + "?v=2");                 // longer, containing the stored one
    EXPECT_EQ(rows(video_tables::Subscriptions).size(), 2u);

    // Text before "https://" passes the address check and goes on to the fetch.
    ToastService::instance().clearHistory();
    import("订阅 https://127.0.0.1:1/x.json");
    // The fetch failure's text, not the address check's, shows that the address was let through.
    EXPECT_EQ(toasts(), QStringList{"接口访问失败请检查"});
}

TEST_F(SubscriptionsTest, ImportAtFirstRunLeavesForTheMainTabsWithoutReload)
{
    serveDoc("/d.json", asText(document()));
    for (const bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun);
        // Both rounds import the same address, so the first round's row would make the second a
        // duplicate.
        QSqlQuery(videoDatabaseHandle()).exec("DELETE FROM dingyue");
        ToastService::instance().clearHistory();
        openHub(firstRun);
        // Cleared so that the flag found set afterwards can only come from the import.
        SourcesFlag::instance().set(false);
        // Leaving the hub may destroy the controller; the QPointer then turns null instead of
        // dangling.
        QPointer<SubscriptionListController> list = registerInHub<SubscriptionListController>();
        ASSERT_TRUE(spinUntil([&] { return list->subscriptions()->count() == 0; }));
        QSignalSpy reloads(list.data(), &SubscriptionListController::reloaded);
        import(fake.url("/d.json"), firstRun);
        const int dialogId = lastDialogId;
        EXPECT_TRUE(hasSourcesFlag());
        for (const auto &r : Navigator::instance().stack())
            EXPECT_NE(int(r.id), dialogId);
        if (firstRun) {
            EXPECT_EQ(stack(), QStringList{"/"});
            EXPECT_TRUE(!list || list->isClosed());
            // The spy keeps its count even if the list is gone by now.
            EXPECT_TRUE(reloads.isEmpty());
        } else {
            EXPECT_EQ(stack(), (QStringList{"/", "SourceManagementPage"}));
            ASSERT_TRUE(spinUntil([&] { return list->subscriptions()->count() == 1; }));
            EXPECT_EQ(list->subscriptions()->get(0).value("dyname"), "测试订阅");
        }
        spinUntil([] { return false; }, 30);
    }
}

TEST_F(SubscriptionsTest, DeletingTheLastSubscription)
{
    insertRow(video_tables::Subscriptions, {{"dyname", "甲"}, {"dyurl", "http://h/1.json"}, {"dyzz", ""}});
    insertRow(video_tables::Subscriptions, {{"dyname", "乙"}, {"dyurl", "http://h/2.json"}, {"dyzz", nullptr}});
    // This source keeps the hub open once both subscriptions are deleted.
    insertRow(video_tables::ApiSources, apiRow("源"));
    openHub(false);
    auto *list = registerInHub<SubscriptionListController>();
    ASSERT_TRUE(spinUntil([list] { return list->subscriptions()->count() == 2; }));

    auto cancelled = list->confirmAndDelete("甲", "http://h/1.json");
    // The dialog must be answered before the task is awaited, since the task cannot complete until
    // then.
    ASSERT_TRUE(answerDialog("取消"));
    EXPECT_FALSE(await(std::move(cancelled)));
    EXPECT_EQ(DialogService::instance().history().last().title, "删除订阅");
    EXPECT_EQ(DialogService::instance().history().last().message, "确定要删除「甲」吗？");
    EXPECT_EQ(rows(video_tables::Subscriptions).size(), 2u);

    // One of several, then the last while an API source remains: the hub stays.
    await(list->deleteSubscription("http://h/1.json"));
    await(list->deleteSubscription("http://h/2.json"));
    EXPECT_TRUE(rows(video_tables::Subscriptions).empty());
    EXPECT_TRUE(hasSourcesFlag());
    EXPECT_EQ(stack(), (QStringList{"/", "SourceManagementPage"}));
    // One toast for each deletion; the cancelled one added none.
    EXPECT_EQ(toasts(), (QStringList{"删除成功", "删除成功"}));
    ASSERT_TRUE(spinUntil([list] { return list->subscriptions()->count() == 0; }));

    // Nothing left at all: to the welcome page, and the toast still shows.
    QSqlQuery(videoDatabaseHandle()).exec("DELETE FROM apiyuan");
    // With the API source removed, this row is the only source left, so deleting it clears the
    // flag and replaces the whole stack.
    insertRow(video_tables::Subscriptions, {{"dyname", "丙"}, {"dyurl", "http://h/3.json"}, {"dyzz", ""}});
    await(list->deleteSubscription("http://h/3.json"));
    EXPECT_FALSE(hasSourcesFlag());
    EXPECT_EQ(stack(), QStringList{"/lanjie"});
    EXPECT_EQ(toasts().last(), "删除成功");
    spinUntil([] { return false; }, 30);
}

TEST_F(SubscriptionsTest, CopyAndGroupLink)
{
    insertRow(video_tables::Subscriptions, {{"dyname", "甲"}, {"dyurl", "http://h/1.json"}, {"dyzz", ""}});
    openHub(false);
    auto *list = registerInHub<SubscriptionListController>();
    ASSERT_TRUE(spinUntil([list] { return list->subscriptions()->count() == 1; }));
    list->copyAddress(0);
    ASSERT_TRUE(waitToast("已复制到剪切板"));
    EXPECT_EQ(clipboard(), "http://h/1.json");

    auto *dialog = openDialog<AddSubscriptionController>();
    dialog->openGroupLink();
    ASSERT_TRUE(spinUntil([this] { return !links.opened.isEmpty(); }));
    EXPECT_EQ(links.opened, QList<QUrl>{QUrl(fake.url("/dy.html"))});
    // An opener that cannot: logged, the dialog stays.
    links.canOpenRule = [](const QUrl &) { return false; };
    dialog->openGroupLink();
    spinUntil([] { return false; }, 20);
    // Still the one link from before, so the second call opened nothing.
    EXPECT_EQ(links.opened.size(), 1);
    EXPECT_EQ(Navigator::instance().topId(), dialog->routeId());
}

TEST_F(SubscriptionsTest, ReportingOffSendsNoReport)
{
    FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, QString());
    serveDoc("/gone.json", FakeResponse::status(404));
    import(fake.url("/gone.json"));
    EXPECT_EQ(toasts(), QStringList{"接口访问失败请检查"});
    spinUntil([] { return false; }, 50);
    // The single request is the document fetch itself.
    EXPECT_EQ(fake.requests().size(), 1);
    EXPECT_TRUE(fake.requestsTo("/error.php").isEmpty());
}

TEST_F(SubscriptionsTest, PublishedDocumentImportsBack)
{
    // Both handlers hold this by reference, so they must not be called after the test body ends.
    QByteArray published;
    fake.route("POST", "/publish.php", [this, &published](const RecordedRequest &r) {
        // The posted JSON carries the document as a string in "data", JSON within JSON. It is kept
        // as that text and served unchanged, so the import reads exactly what was published.
        published = QByteArray::fromStdString(json::parse(r.body.toStdString())["data"].get<std::string>());
        return FakeResponse::text(QByteArray::fromStdString(json{{"msg", "ok"}, {"url", fake.url("/pub/1.json").toStdString()}}.dump()));
    });
    fake.route("/pub/1.json", [&published](const RecordedRequest &) { return FakeResponse::text(published); });
    insertRow(video_tables::ApiSources, apiRow("源"));
    openHub(false);
    auto *local = registerInHub<LocalSourcesController>();
    ASSERT_TRUE(spinUntil([local] { return local->apiRows().size() == 1; }));
    local->setPublishName("发布的订阅");
    local->setPublishEmail("author@example.com");
    auto task = local->publishSubscription();
    ASSERT_TRUE(answerDialog("返回"));
    await(std::move(task));

    import(fake.url("/pub/1.json"));
    const auto stored = rows(video_tables::Subscriptions);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["dyname"], "发布的订阅");
    EXPECT_EQ(stored[0]["dyzz"], "author@example.com");
}

} // namespace
