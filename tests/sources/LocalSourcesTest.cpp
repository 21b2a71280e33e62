/*
 * Drives adding, listing, copying, deleting and publishing of local sources through their
 * controllers. A dialog's controller writes typed or pasted sources to the database, the hub's
 * list controller reloads them, and publishing sends the API and web sources to a fake server as
 * one document, then offers the returned address. Tests that need the list open the hub first,
 * register the controller in it and wait for its first load. Results are read from table rows,
 * toasts, the page stack and the recorded requests.
 */
#include "SourcesFixture.h"
#include "support/QmlPageHarness.h"

#include "sources/UserAgents.h"
#include "sources/local/AddApiSourceController.h"
#include "sources/local/LocalSourcesController.h"
#include "sources/common/SourcesLeft.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

class LocalSourcesTest : public SourcesFixture {
protected:
    // Fills in a new dialog without submitting it. The user agent is not touched, so it keeps the
    // default that one of the tests below checks.
    AddApiSourceController *typed(const QString &name, const QString &address)
    {
        auto *c = openDialog<AddApiSourceController>();
        c->setName(name);
        c->setAddress(address);
        return c;
    }
    // Gives the first match, or nullopt when there is none. Names are not unique in the table, as
    // the deletion test below shows.
    static std::optional<json> apiRowNamed(const std::string &name)
    {
        for (const auto &r : rows(video_tables::ApiSources))
            if (r["name"] == name)
                return r;
        return std::nullopt;
    }
};

struct AddressCase {
    const char *name;
    QString address;
    QString search;  // suffix appended, or null for a refusal
    QString detail;
};

class AddressTable : public LocalSourcesTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTable, DerivesThePrefixesOrRefuses)
{
    const auto &c = GetParam();
    auto *dialog = typed("源", c.address);
    await(dialog->runAddApiSource(false));
    // Null, not merely empty, marks a refusal: QString() is null while "" is not.
    if (c.search.isNull()) {
        EXPECT_EQ(toasts(), QStringList{"地址不正确"});
        EXPECT_TRUE(rows(video_tables::ApiSources).empty());
        EXPECT_TRUE(Navigator::instance().stackNames().contains("dialog")) << "the dialog stays open";
        return;
    }
    EXPECT_EQ(toasts(), QStringList{"添加成功"});
    const auto row = apiRowNamed("源");
    ASSERT_TRUE(row);
    EXPECT_EQ(QString::fromStdString((*row)["searchurl"]), c.address + c.search);
    EXPECT_EQ(QString::fromStdString((*row)["detailurl"]), c.address + c.detail);
}

// One rule looks for xgapp.php anywhere in the address, so more path may follow it. The address is
// not trimmed: the accepted /provide/vod is refused once a space follows it.
INSTANTIATE_TEST_SUITE_P(
    Endings, AddressTable,
    ::testing::Values(
        AddressCase{"provide_vod", "http://h/api.php/provide/vod", "?ac=detail&wd=", "?ac=detail&ids="},
        AddressCase{"v1_vod", "http://h/v1.vod", "?wd=", "/detail?vod_id="},
        AddressCase{"xgapp_inside", "http://h/xgapp.php/v2/more", "/search?text=", "/video_detail?id="},
        AddressCase{"api_php_app", "http://h/api.php/app", "/search?text=", "/video_detail?id="},
        // Two rules hold: the last one sets the prefixes.
        AddressCase{"xgapp_and_v1_vod", "http://h/xgapp.php/v1.vod", "/search?text=", "/video_detail?id="},
        AddressCase{"trailing_space", "http://h/api.php/provide/vod ", QString(), QString()},
        AddressCase{"empty", "", QString(), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LocalSourcesTest, TypedAddStoresTheUserAgentAsTyped)
{
    // nullopt means the field was never touched, and an empty text means it was typed in and then
    // cleared.
    struct UaCase { const char *name; std::optional<QString> typedText; QString stored; };
    const UaCase cases[] = {
        {"untouched", std::nullopt, QString::fromUtf8(androidWebViewUserAgent)},
        {"typed", QString("MyAgent/1.0"), "MyAgent/1.0"},
        {"cleared", QString(""), ""},
    };
    for (const auto &c : cases) {
        // The case's name is also the source's name, so the rows of earlier cases do not count as
        // duplicates and can stay.
        auto *dialog = typed(c.name, "http://h/api.php/provide/vod");
        if (c.typedText) {
            // Typing something first makes the cleared case a real change to empty. An empty user
            // agent must be stored as empty and not fall back to the default.
            dialog->setUserAgent("x");
            dialog->setUserAgent(*c.typedText);
        }
        await(dialog->runAddApiSource(false));
        const auto row = apiRowNamed(c.name);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ((*row)["searchua"], c.stored.toStdString()) << c.name;
        // One typed user agent fills both columns, for search and for details.
        EXPECT_EQ((*row)["detailua"], c.stored.toStdString()) << c.name;
        // Key order of the stored row: the table's.
        EXPECT_EQ(row->begin().key(), "name");
    }
}

TEST_F(LocalSourcesTest, TypedAddRefusesAMissingNameAndADuplicate)
{
    insertRow(video_tables::ApiSources, apiRow("已有"));
    await(typed("", "http://h/api.php/provide/vod")->runAddApiSource(false));
    // The address differs from the stored one, so the name alone decides what a duplicate is.
    await(typed("已有", "http://other/v1.vod")->runAddApiSource(false));
    EXPECT_EQ(toasts(), (QStringList{"填写名字了吗", "已存在"}));
    EXPECT_EQ(rows(video_tables::ApiSources).size(), 1u);
}

TEST_F(LocalSourcesTest, ClipboardTextThatIsNotASourceStoresNothing)
{
    struct ImportCase { const char *name; QString text; };
    // What would pass is a list that starts with an object holding a text name and both addresses,
    // with no nested values. extra_paixu and sql_key each carry a key beyond the table's five
    // columns, and web_source is a proper row of the other table. All of them get the same toast.
    const ImportCase cases[] = {
        {"not_json", "hello"},
        {"object", R"({"name":"a","searchurl":"x=","detailurl":"y="})"},
        {"empty_list", "[]"},
        {"first_not_object", R"(["a"])"},
        {"web_source", QString::fromStdString(json::array({webRow("网")}).dump())},
        {"extra_paixu", R"([{"name":"p","searchurl":"x=","searchua":"","detailurl":"y=","detailua":"","paixu":1}])"},
        {"name_not_text", R"([{"name":5,"searchurl":"x=","detailurl":"y="}])"},
        {"no_detailurl", R"([{"name":"n","searchurl":"x="}])"},
        {"list_value", R"([{"name":"L","searchurl":"x=","searchua":["a","b"],"detailurl":"y="}])"},
        {"object_value", R"([{"name":"O","searchurl":"x=","searchua":{"a":1},"detailurl":"y="}])"},
        {"sql_key", R"([{"name":"S","searchurl":"x=","detailurl":"y=","detailua) VALUES ('1','2','3','4','5'); --":"z"}])"},
    };
    for (const auto &c : cases) {
        // The toast history outlives a case, so it is cleared to let the check compare exactly one
        // toast.
        ToastService::instance().clearHistory();
        setClipboard(c.text);
        await(openDialog<AddApiSourceController>()->runImportFromClipboard(false));
        EXPECT_EQ(toasts(), QStringList{"解析失败，请检查"}) << c.name;
        EXPECT_TRUE(rows(video_tables::ApiSources).empty()) << c.name;
    }
    ToastService::instance().clearHistory();
    // An empty clipboard has a message of its own and is not reported as unreadable.
    setClipboard(QString());
    await(openDialog<AddApiSourceController>()->runImportFromClipboard(false));
    EXPECT_EQ(toasts(), QStringList{"剪切板为空"});
}

TEST_F(LocalSourcesTest, CopyDeleteImportRestoresTheSameSource)
{
    // The name holds a double and a single quote, so it has to survive both the JSON text and the
    // database statements on the way out and back.
    insertRow(video_tables::ApiSources, apiRow("甲\"源'"));
    insertRow(video_tables::WebSources, webRow("网页"));
    openHub(false);
    auto *list = registerInHub<LocalSourcesController>();
    ASSERT_TRUE(spinUntil([list] { return list->sourceItems()->count() == 2; }));
    // leixing is 0 for an API source and 1 for a web source. The same number goes with the name
    // into copying and deleting, to choose the table.
    EXPECT_EQ(list->sourceItems()->get(0), (QVariantMap{{"name", "甲\"源'"}, {"leixing", 0}}));
    EXPECT_EQ(list->sourceItems()->get(1), (QVariantMap{{"name", "网页"}, {"leixing", 1}}));

    // The stored row itself, kept to compare with the row that the import creates after the
    // deletion.
    const json original = rows(video_tables::ApiSources).at(0);
    await(list->copySourceAsJson("甲\"源'", 0));
    EXPECT_EQ(clipboard(), QString::fromStdString(json::array({apiRow("甲\"源'")}).dump()));
    await(list->copySourceAsJson("网页", 1));
    EXPECT_EQ(clipboard(), QString::fromStdString(json::array({webRow("网页")}).dump()));
    // An unknown name is no error: an empty list is copied, and the usual toast appears, the third
    // of the three below.
    await(list->copySourceAsJson("没有", 0));
    EXPECT_EQ(clipboard(), "[]");
    EXPECT_EQ(toasts(), QStringList(3, "已复制到剪切板"));

    // Imported while it still exists: refused.
    setClipboard(QString::fromStdString(json::array({original}).dump()));
    await(openDialog<AddApiSourceController>()->runImportFromClipboard(false));
    EXPECT_EQ(toasts().last(), "已存在");

    await(list->deleteLocalSource("甲\"源'", 0));
    EXPECT_EQ(toasts().last(), "删除成功");
    EXPECT_TRUE(rows(video_tables::ApiSources).empty());
    // The clipboard still holds the original row, as neither the refused import nor the deletion
    // touches it.
    await(openDialog<AddApiSourceController>()->runImportFromClipboard(false));
    EXPECT_EQ(toasts().last(), "添加成功");
    ASSERT_EQ(rows(video_tables::ApiSources).size(), 1u);
    EXPECT_EQ(rows(video_tables::ApiSources).at(0), original) << "same five values, null kept";
    ASSERT_TRUE(spinUntil([list] { return list->apiRows().size() == 1; })) << "the list reloaded";
}

// Where a successful add leads, by opener and kind of add.
struct FirstRunCase {
    const char *name;
    bool firstRun;
    bool clipboardImport;
};

// Runs the four pairs of first or later run with typed or pasted input, since both ways of adding
// must lead to the same page.
class FirstRunTable : public LocalSourcesTest, public ::testing::WithParamInterface<FirstRunCase> {};

TEST_P(FirstRunTable, AddLeadsToTheMainTabsOnlyAtFirstRun)
{
    const auto &c = GetParam();
    openHub(c.firstRun);
    // A first-run add removes the hub together with this controller, so a guarded pointer is used
    // that turns null when the object is deleted.
    QPointer<LocalSourcesController> list = registerInHub<LocalSourcesController>();
    ASSERT_TRUE(spinUntil([&] { return list->sourceItems()->count() == 0 && list->apiRows().isEmpty(); }));
    auto *dialog = openDialog<AddApiSourceController>();
    // Read before the add, because a successful add closes the dialog and may delete its
    // controller.
    const int dialogId = dialog->routeId();
    if (c.clipboardImport) {
        setClipboard(QString::fromStdString(json::array({apiRow("新源")}).dump()));
        await(dialog->runImportFromClipboard(c.firstRun));
    } else {
        dialog->setName("新源");
        dialog->setAddress("http://h/api.php/provide/vod");
        await(dialog->runAddApiSource(c.firstRun));
    }
    EXPECT_EQ(toasts(), QStringList{"添加成功"});
    EXPECT_TRUE(hasSourcesFlag());
    for (const auto &r : Navigator::instance().stack())
        EXPECT_NE(int(r.id), dialogId) << "the dialog closed";
    if (c.firstRun) {
        EXPECT_EQ(stack(), QStringList{"/"});
        // Leaving the hub may only schedule the deletion. A controller that still exists must then
        // at least be marked as closed.
        EXPECT_TRUE(!list || list->isClosed()) << "the hub left with its controllers";
        // The registry must have let go of the name too, or a hub opened later could be given the
        // closed controller.
        EXPECT_FALSE(ControllerRegistry::instance().contains("LocalSourcesController"));
    } else {
        EXPECT_EQ(stack(), (QStringList{"/", "SourceManagementPage"}));
        ASSERT_TRUE(list);
        ASSERT_TRUE(spinUntil([&] { return list->sourceItems()->count() == 1; })) << "the list reloaded";
    }
    spinUntil([] { return false; }, 30); // deferred deletions run clean
}

INSTANTIATE_TEST_SUITE_P(Openers, FirstRunTable,
                         ::testing::Values(FirstRunCase{"welcome_typed", true, false},
                                           FirstRunCase{"welcome_clipboard", true, true},
                                           FirstRunCase{"mine_typed", false, false},
                                           FirstRunCase{"mine_clipboard", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LocalSourcesTest, DeletingTheLastSourceLeavesForTheWelcomePageOnlyWhenNothingIsLeft)
{
    // Two rows share the name on purpose: deletion goes by name and takes both.
    insertRow(video_tables::ApiSources, apiRow("甲"));
    insertRow(video_tables::ApiSources, apiRow("甲"));
    // A subscription counts as a source as well, so it keeps the hub open once the local sources
    // are gone.
    insertRow(video_tables::Subscriptions, {{"dyname", "订"}, {"dyurl", "http://h/d.json"}, {"dyzz", "a@b"}});
    openHub(false);
    auto *list = registerInHub<LocalSourcesController>();
    ASSERT_TRUE(spinUntil([list] { return list->sourceItems()->count() == 2; }));

    // "取消" and a tap outside keep the rows.
    for (const QString answer : {QStringLiteral("取消"), QString()}) {
        // The call pauses at its question, so the task is held, the dialog answered, and only then
        // is the result awaited. A null answer stands for the tap outside.
        auto task = list->confirmAndDelete("甲", 0);
        ASSERT_TRUE(answerDialog(answer));
        EXPECT_FALSE(await(std::move(task)));
        EXPECT_EQ(rows(video_tables::ApiSources).size(), 2u);
    }
    // The history keeps closed dialogs, so the question can still be examined after it has been
    // answered.
    EXPECT_EQ(DialogService::instance().history().last().title, "删除本地源");
    EXPECT_EQ(DialogService::instance().history().last().message, "确定要删除「甲」吗？");
    EXPECT_EQ(DialogService::instance().history().last().styles, (QStringList{"", "danger"}));

    // Both rows of the name go; a subscription remains, so the hub stays.
    auto task = list->confirmAndDelete("甲", 0);
    ASSERT_TRUE(answerDialog("删除"));
    EXPECT_TRUE(await(std::move(task)));
    EXPECT_TRUE(rows(video_tables::ApiSources).empty());
    // The flag says that some source exists, not that a local one does, and the subscription still
    // does.
    EXPECT_TRUE(hasSourcesFlag());
    EXPECT_EQ(stack(), (QStringList{"/", "SourceManagementPage"}));
    EXPECT_EQ(toasts().last(), "删除成功");
    ASSERT_TRUE(spinUntil([list] { return list->sourceItems()->count() == 0; }));
    EXPECT_TRUE(list->apiRows().isEmpty());

    // Nothing left: flag cleared, the guard shows the welcome page.
    QSqlQuery(videoDatabaseHandle()).exec("DELETE FROM dingyue");
    insertRow(video_tables::WebSources, webRow("网"));
    // The rows were changed behind the controller's back, so it is told to read them again.
    list->reloadLocalSources();
    await(list->deleteLocalSource("网", 1));
    EXPECT_FALSE(hasSourcesFlag());
    // The stack is replaced, so the hub and the main tabs are gone and there is no way back to
    // them without a source.
    EXPECT_EQ(stack(), QStringList{"/lanjie"});
    EXPECT_EQ(toasts().last(), "删除成功");
    spinUntil([] { return false; }, 30);
}

class PublishTest : public LocalSourcesTest {
protected:
    // Inserts the rows before the hub opens, so the list's first load already finds them. It then
    // waits until both lists together hold the expected number: two for (true, true), and none for
    // (false, false), which is met at once.
    LocalSourcesController *listWith(bool api, bool web)
    {
        if (api)
            insertRow(video_tables::ApiSources, apiRow("接口源"));
        if (web)
            insertRow(video_tables::WebSources, webRow("网页源"));
        openHub(false);
        auto *list = registerInHub<LocalSourcesController>();
        spinUntil([list, api, web] { return list->apiRows().size() + list->webRows().size() == int(api) + int(web); });
        return list;
    }
    // Can be called again in the same test to change the answer: the repeated calls below count on
    // the newest one being used.
    void serve(const FakeResponse &r)
    {
        fake.route("POST", "/publish.php", [this, r](const RecordedRequest &req) {
            // Kept before the reply goes out, so the body is there by the time the publishing has
            // ended.
            bodies.append(req.body);
            return r;
        });
    }
    QList<QByteArray> bodies;
};

TEST_F(PublishTest, ChecksComeInOrder)
{
    // Fixes the value of the constant, so a change to it has to be made here as well.
    EXPECT_EQ(LocalSourcesController::PublishSeconds, 5);
    auto *list = listWith(false, false);
    struct Case { QString name, email, toast; };
    // Empty fields are checked first, then the e-mail, then whether there are any sources. The
    // third e-mail has ten characters but no @, so length alone is not enough. The last row passes
    // the first two checks and stops at the empty list.
    const Case cases[] = {
        {"", "someone@example.com", "所有内容不可为空"},
        {"名", "", "所有内容不可为空"},
        {"名", "abcdefghij", "检查邮箱格式是否正确"},
        {"名", "a@cd.efg", "检查邮箱格式是否正确"}, // 8 characters
        {"名", "ab@cd.efg", "没有源生成什么！！！"},  // 9 characters: the e-mail passes
    };
    for (const auto &c : cases) {
        ToastService::instance().clearHistory();
        list->setPublishName(c.name);
        list->setPublishEmail(c.email);
        await(list->publishSubscription());
        EXPECT_EQ(toasts(), QStringList{c.toast}) << c.name.toStdString() << c.email.toStdString();
    }
    // None of the five attempts may reach the server, as each one fails a check made before
    // sending.
    EXPECT_TRUE(fake.requestsTo("/publish.php").isEmpty());
}

TEST_F(PublishTest, SendsTheDocumentInOrderAndOffersTheAddress)
{
    // Declared as text/html although the body is JSON, because a reply declared as JSON is treated
    // as unreadable, which a test below covers.
    serve(FakeResponse::text(R"({"msg":"生成成功","url":"http://127.0.0.1:1/dy/1.json"})", "text/html"));
    auto *list = listWith(true, true);
    list->setPublishName("我的订阅");
    list->setPublishEmail("me@example.com");
    auto task = list->publishSubscription();
    // The dialog opens only after the reply has come in, so the test waits for it before looking
    // at its arguments.
    ASSERT_TRUE(spinUntil([] { return !DialogService::instance().history().isEmpty(); }));
    const auto dialog = DialogService::instance().history().last();
    EXPECT_TRUE(dialog.message.endsWith("PublishResultDialog.qml"));
    // The server's message and address reach the result page as the arguments of its route.
    EXPECT_EQ(Navigator::instance().argumentsOf(dialog.id).value("msg"), "生成成功");
    EXPECT_EQ(Navigator::instance().argumentsOf(dialog.id).value("url"), "http://127.0.0.1:1/dy/1.json");
    DialogService::instance().answer(dialog.id, "复制到剪切板");
    // The task ends once the dialog is answered; the copying belongs to it and is done by then.
    await(std::move(task));
    EXPECT_EQ(clipboard(), "http://127.0.0.1:1/dy/1.json");
    EXPECT_EQ(toasts(), QStringList{"已复制到剪切板"});

    ASSERT_EQ(bodies.size(), 1);
    const json body = json::parse(bodies[0].toStdString());
    ASSERT_TRUE(body.is_object());
    // The order of the keys is part of what is checked, which works because this JSON type keeps
    // them as they were sent.
    EXPECT_EQ(body.begin().key(), "data");
    EXPECT_EQ(body["name"], "我的订阅");
    ASSERT_TRUE(body["data"].is_string()) << "the document travels as one JSON text";
    const std::string data = body["data"];
    const json expected = {{"dyname", "我的订阅"},
                           {"dyzuozhe", "me@example.com"},
                           {"apiyuan", json::array({apiRow("接口源")})},
                           {"zhanyuan", json::array({webRow("网页源")})}};
    // Compared as text, so a different key order, added spaces or a dropped null would fail even
    // where the parsed values are equal.
    EXPECT_EQ(data, expected.dump()) << "compact, keys and columns in order, null kept";
    // The controller's own document must be the same as what was sent.
    EXPECT_TRUE(list->publishDocument() == expected);
}

// However fast the taps come, one press publishes one document: three calls
// of the controller in a row, then three taps on the dialog's button
// delivered in one go.
TEST_F(PublishTest, TapsWhilePublishingSendOneDocument)
{
    // The delayed reply keeps the first request under way while the other taps arrive.
    serve(FakeResponse::text(R"({"msg":"ok","url":"u"})").withDelay(300));
    auto *list = listWith(true, false);
    list->setPublishName("n");
    list->setPublishEmail("me@example.com");
    auto publishedOnce = [&](const std::function<void()> &taps) {
        // Counted anew on each use, since the helper runs twice against the same server: the total
        // goes from 0 to 1 and then to 2.
        const auto before = fake.requestsTo("/publish.php").size();
        taps();
        EXPECT_TRUE(list->publishing());
        // The publishing lasts until its result dialog is closed, so without this answer the wait
        // below would run out.
        EXPECT_TRUE(answerDialog("返回"));
        EXPECT_TRUE(spinUntil([list] { return !list->publishing(); }));
        EXPECT_EQ(fake.requestsTo("/publish.php").size(), before + 1);
    };

    publishedOnce([list] {
        list->publish();
        list->publish();
        list->publish();
    });

    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl(QString::fromLatin1(LocalSourcesController::GenerateDialogPage))));
    auto *button = qobject_cast<QQuickItem *>(harness.find("publishButton"));
    ASSERT_TRUE(button);
    // The button's position is known only once the page has been laid out, so this comes before
    // the centre is worked out.
    ASSERT_TRUE(harness.waitFor("publishButton"));
    const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    publishedOnce([&] {
        // No event loop between the taps: each event is handled as it is sent.
        ulong time = 100000;
        for (int tap = 0; tap < 3; ++tap) {
            QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            press.setTimestamp(time);
            QCoreApplication::sendEvent(harness.window(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            release.setTimestamp(time + 40);
            QCoreApplication::sendEvent(harness.window(), &release);
            // The presses are stamped 100000, 101000 and 102000, each with its release 40 ms
            // later, so they look like three separate taps although they are sent without a pause.
            time += 1000; // apart enough not to make a double tap
        }
    });
}

// The result dialog is part of the publishing: a tap that comes with the
// one that closes it publishes nothing more.
TEST_F(PublishTest, ATapWithTheResultsCloseSendsNoSecondDocument)
{
    serve(FakeResponse::text(R"({"msg":"ok","url":"u"})"));
    auto *list = listWith(true, false);
    list->setPublishName("n");
    list->setPublishEmail("me@example.com");
    list->publish();
    // Being in the history is not enough: the dialog has to be open, or the dismissal below would
    // have nothing to close.
    ASSERT_TRUE(spinUntil([] {
        const auto h = DialogService::instance().history();
        return !h.isEmpty() && h.last().message.endsWith("PublishResultDialog.qml")
               && DialogService::instance().isOpen(h.last().id);
    }));
    EXPECT_TRUE(list->publishing());
    DialogService::instance().dismiss(DialogService::instance().history().last().id); // a tap outside it
    // Called before the event loop can run, so the first publishing has not yet resumed from its
    // dialog and still counts as busy. This call must therefore be ignored.
    list->publish();
    ASSERT_TRUE(spinUntil([list] { return !list->publishing(); }));
    // Gives a wrongly started second publishing a few turns to show up before the requests are
    // counted.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(fake.requestsTo("/publish.php").size(), 1);
    EXPECT_FALSE(list->publishing());
}

TEST_F(PublishTest, OnlyWebSourcesSendAnEmptyApiList)
{
    serve(FakeResponse::text(R"({"msg":"ok","url":"u"})"));
    auto *list = listWith(false, true);
    list->setPublishName("n");
    list->setPublishEmail("me@example.com");
    auto task = list->publishSubscription();
    ASSERT_TRUE(answerDialog("返回"));
    await(std::move(task));
    ASSERT_EQ(bodies.size(), 1);
    // Parsed twice, because the document travels as a text inside the outer object.
    const json data = json::parse(json::parse(bodies[0].toStdString())["data"].get<std::string>());
    // The key must be present with an empty list; a missing key would read as null and fail.
    EXPECT_EQ(data["apiyuan"], json::array());
    EXPECT_EQ(data["zhanyuan"].size(), 1u);
    // Closing with the "返回" button copies nothing, so the toast about the clipboard does not
    // appear.
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PublishTest, FailedAndUnreadableRepliesShowNoResult)
{
    auto *list = listWith(true, false);
    list->setPublishName("n");
    list->setPublishEmail("me@example.com");

    // Served after the list has loaded. A failed status gives a toast and an error report, while
    // the unreadable replies further down give neither a toast nor a dialog.
    serve(FakeResponse::status(500));
    await(list->publishSubscription());
    EXPECT_EQ(toasts(), QStringList{"失败，请重试"});
    // The two requests are the publishing itself and the report about its failure.
    ASSERT_TRUE(fake.waitForRequests(2));
    // Waits a little longer, so that a second report would be seen by the count that follows.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(fake.requestsTo("/error.php").size(), 1) << "one report";

    // A JSON-declared reply, a reply that is no object, texts that are not texts.
    const FakeResponse unreadable[] = {
        FakeResponse::json(R"({"msg":"ok","url":"u"})"),
        FakeResponse::text("<html>oops</html>"),
        FakeResponse::text(R"({"msg":"ok","url":5})"),
        FakeResponse::text(R"({"msg":null,"url":"u"})"),
    };
    for (const auto &r : unreadable) {
        ToastService::instance().clearHistory();
        DialogService::instance().clearHistory();
        serve(r);
        // No dialog is answered here: with an unreadable reply none opens, and the call has to end
        // on its own.
        await(list->publishSubscription());
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_TRUE(DialogService::instance().history().isEmpty());
        // The busy mark must be cleared after a failure too, or the next case and the user's next
        // press would be ignored.
        EXPECT_FALSE(list->publishing());
    }
}

} // namespace

namespace {

TEST_F(LocalSourcesTest, AFailedReadAfterADeletionChangesNothing)
{
    openHub(false);
    // With the database closed, the question of which sources are left cannot be answered.
    await(closeVideoDatabase());
    // A failed read must not pass for an empty result. Otherwise the flag would be cleared and the
    // user sent to the welcome page while the sources still exist.
    EXPECT_FALSE(await(leaveWhenNoSourcesLeft()));
    EXPECT_TRUE(hasSourcesFlag());
    EXPECT_EQ(stack(), (QStringList{"/", "SourceManagementPage"}));
}

} // namespace
