// The invitees page's state: its request and rows, the messages of a refusal
// or a failure, the time-out, and answers that come too late.

#include "AccountFixture.h"
#include "account/invitees/InviteesController.h"

using namespace yj;
using namespace yj::test;
using Variant = AccountServiceFake::Variant;
using Row = InviteeListModel::Row;

namespace {

// Runs an InviteesController against the fake account service and compares its rows, snack bar
// messages and sent form. page() registers the controller, and a test then starts a load with
// begin(), reload() or loadInvitees(). Loads are asynchronous, so a test waits for loading() to
// drop or awaits the task before it checks anything. Replies come from the service's users and
// variants, or from a route set on account.fake for the same path.
class InviteesTest : public AccountFixture {
protected:
    InviteesController *page()
    {
        quietAccount();
        // Scope 7 is what closeScope(7) ends later; the registry then deletes this controller, so
        // the returned pointer is good just until that call.
        return ControllerRegistry::instance().put<InviteesController>(new InviteesController, 7);
    }
    static std::vector<Row> rows(InviteesController *c) { return c->invitees()->rows(); }
};

TEST_F(InviteesTest, ListsTheRowsAsSent)
{
    account.service.users["ann"] = {"pw", 0, "", nlohmann::ordered_json::parse(R"([
        {"username":"bob","jifen":35,"rentou":2},
        {"username":"小明","jifen":"12","rentou":"1"},
        {"jifen":3},
        {"username":""}
    ])")};
    InviteesController *c = page();
    EXPECT_TRUE(c->loading());
    c->begin("ann");
    ASSERT_TRUE(spinUntil([&] { return !c->loading(); }));
    // A missing username gets the placeholder name while an empty one stays empty, yet both get
    // "?" as their letter. Counts come out as text whether sent as 35 or "12", and missing ones as
    // "0".
    EXPECT_EQ(rows(c), (std::vector<Row>{{"bob", "B", "35", "2"},
                                         {"小明", "小", "12", "1"},
                                         {"未知用户", "?", "3", "0"},
                                         {"", "?", "0", "0"}}));
    EXPECT_EQ(account.formOf("/share/get_downline.php"), (QList<QPair<QString, QString>>{{"username", "ann"}}));
    EXPECT_TRUE(snacks().isEmpty());
}

TEST_F(InviteesTest, EmptyListAndLoggedOutUser)
{
    InviteesController *c = page();
    c->begin("");
    ASSERT_TRUE(spinUntil([&] { return !c->loading(); }));
    EXPECT_EQ(c->invitees()->count(), 0);
    EXPECT_EQ(account.formOf("/share/get_downline.php"), (QList<QPair<QString, QString>>{{"username", ""}}));
}

TEST_F(InviteesTest, RefusalsAndFailuresKeepTheOldRows)
{
    account.service.users["ann"] = {"pw", 0, "", nlohmann::ordered_json::parse(R"([{"username":"bob","jifen":1,"rentou":0}])")};
    InviteesController *c = page();
    c->begin("ann");
    ASSERT_TRUE(spinUntil([&] { return !c->loading(); }));
    // This single row is the marker: a count still at 1 after a failed reload shows that the old
    // list was kept.
    ASSERT_EQ(c->invitees()->count(), 1);

    const struct {
        Variant variant;
        QString snack;
    } cases[] = {
        {Variant::Refuse, "服务拒绝了请求"},
        {Variant::CodeAsText, "ok"},
        {Variant::Status500, "网络异常: 服务器返回错误（状态码：500）"},
        {Variant::NotObject, "网络异常: 返回的数据不是对象"},
        {Variant::Stall, "网络异常: 服务器响应超时"},
    };
    for (const auto &c2 : cases) {
        SCOPED_TRACE(c2.snack.toStdString());
        SnackBarService::instance().clearHistory();
        account.service.setVariant("/share/get_downline.php", c2.variant);
        if (c2.variant == Variant::Stall)
            account.stallsEndAfter(1000);
        // reload() has to raise loading() before it returns, or the wait below could end before
        // the reply is handled.
        c->reload();
        ASSERT_TRUE(spinUntil([&] { return !c->loading(); }));
        EXPECT_EQ(snacks(), QStringList{c2.snack});
        EXPECT_EQ(SnackBarService::instance().entries().last().durationMs, 4000);
        EXPECT_EQ(c->invitees()->count(), 1);
    }
    // HTTP 200, code 0 and no msg.
    SnackBarService::instance().clearHistory();
    // The route takes the path over from the service, whose variant is still Stall.
    account.fake.route("POST", "/share/get_downline.php", FakeResponse::json(R"({"code":0})"));
    c->reload();
    ASSERT_TRUE(spinUntil([&] { return !c->loading(); }));
    EXPECT_EQ(snacks(), QStringList{"接口返回异常"});
    EXPECT_EQ(c->invitees()->count(), 1);
    // Nothing of this page is reported.
    EXPECT_TRUE(account.errorReports().isEmpty());
}

TEST_F(InviteesTest, AnswerAfterThePageClosedDoesNothing)
{
    // The delay of 100 leaves time to close the page between request and reply.
    account.fake.route("POST", "/share/get_downline.php", FakeResponse::json(R"({"code":500})", 500).withDelay(100));
    InviteesController *c = page();
    QPointer<InviteesController> guard(c);
    // The task is kept so that it can be awaited after its controller is gone.
    auto load = c->loadInvitees();
    ASSERT_TRUE(account.fake.waitForRequests(1));
    ControllerRegistry::instance().closeScope(7);
    settle();
    EXPECT_FALSE(guard);
    await(std::move(load)); // the answer arrives after the close
    EXPECT_TRUE(snacks().isEmpty());
}

TEST_F(InviteesTest, OnlyTheNewestAnswerCounts)
{
    int calls = 0;
    // The first request is answered late with one row, the second at once with two, so the replies
    // arrive in reverse order.
    account.fake.route("POST", "/share/get_downline.php", [&calls](const RecordedRequest &) {
        ++calls;
        return calls == 1 ? FakeResponse::json(R"({"code":200,"data":[{"username":"old"}]})").withDelay(100)
                          : FakeResponse::json(R"({"code":200,"data":[{"username":"new"},{"username":"x"}]})");
    });
    InviteesController *c = page();
    auto first = c->loadInvitees();
    // The second load may start only after the first request has arrived, or the call numbers
    // could swap.
    ASSERT_TRUE(account.fake.waitForRequests(1));
    await(c->loadInvitees());
    // The late reply "old" must change nothing: the count stays 2.
    await(std::move(first));
    EXPECT_FALSE(c->loading());
    ASSERT_EQ(c->invitees()->count(), 2);
    EXPECT_EQ(rows(c).front().title, QStringLiteral("new"));
}

} // namespace
