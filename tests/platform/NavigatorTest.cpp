/*
 * Drives the navigator singleton through pushes, replacements, pops, guards and dialogs, and
 * checks the stack it reports after each. Every NavigatorTest case begins with an empty stack, the
 * same four routes and a closed guard. Dialogs sit on that same stack, so a dialog wait can end
 * through its own answer or because the stack under it is replaced. The services are shared
 * singletons whose state outlives a case, so histories are cleared before they are counted. The
 * toast case at the end needs no routes and runs without the fixture.
 */
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/overlays/ToastService.h"

#include <AsyncTest.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace yj;

namespace {

// Redirects to "/gate" while closed.
struct GateGuard : RouteGuard {
    // Tests flip this through the fixture's pointer after the route is registered, and the next
    // navigation sees the change.
    bool open = false;
    std::optional<QString> redirect(const QString &) const override
    {
        // An empty optional lets the requested route through; a value names the route that takes
        // its place.
        return open ? std::nullopt : std::optional<QString>("/gate");
    }
};

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops whatever stack an earlier test left in the singleton. The dialog test that starts
        // at depth 0 depends on it.
        nav.reset();
        guard = std::make_shared<GateGuard>();
        nav.addRoute({"/a", QUrl("qrc:/A.qml"), nullptr});
        nav.addRoute({"/b", QUrl("qrc:/B.qml"), nullptr});
        nav.addRoute({"/guarded", QUrl("qrc:/G.qml"), guard});
        nav.addRoute({"/gate", QUrl("qrc:/Gate.qml"), nullptr});
        // A snack bar left showing would take the first goBack() of a test, and the expected pop
        // would not happen.
        SnackBarService::instance().close();
    }
    void TearDown() override { nav.reset(); }

    Navigator &nav = Navigator::instance();
    std::shared_ptr<GateGuard> guard;
};

TEST_F(NavigatorTest, PushPopAndReplaceAllKeepTheLogicalStack)
{
    nav.replaceAll("/a");
    nav.push("/b", {{"k", 1}});
    EXPECT_EQ(nav.stackNames(), (QStringList{"/a", "/b"}));
    EXPECT_EQ(nav.stack().last().arguments, (QVariantMap{{"k", 1}}));
    EXPECT_EQ(nav.argumentsOf(nav.topId()), (QVariantMap{{"k", 1}}));
    EXPECT_TRUE(nav.pop());
    EXPECT_FALSE(nav.pop()) << "the last route stays";
    EXPECT_EQ(nav.stackNames(), QStringList{"/a"});

    nav.push("/b");
    QSignalSpy replaced(&nav, &Navigator::replaced);
    // The target is already on top, yet the call still counts as a replacement: "/a", "/b" becomes
    // one "/b" and the signal comes once.
    nav.replaceAll("/b", {{"x", "y"}});
    EXPECT_EQ(nav.stackNames(), QStringList{"/b"});
    ASSERT_EQ(replaced.size(), 1);
    // The signal's third argument is the address of the page to load.
    EXPECT_EQ(replaced[0][2].toUrl(), QUrl("qrc:/B.qml"));
}

TEST_F(NavigatorTest, UnknownRouteChangesNothing)
{
    nav.replaceAll("/a");
    QSignalSpy unknown(&nav, &Navigator::unknownRoute);
    // Without its slash "b" matches no registered route. The id 0 reports the refusal.
    EXPECT_EQ(nav.push("b"), 0);
    EXPECT_EQ(nav.replaceAll("/nowhere"), 0);
    EXPECT_EQ(nav.stackNames(), QStringList{"/a"});
    // One signal for the refused push and one for the refused replace-all.
    EXPECT_EQ(unknown.size(), 2);
}

TEST_F(NavigatorTest, GuardRunsOnPushAndReplaceAllAndDropsTheArguments)
{
    nav.replaceAll("/a");
    nav.push("/guarded", {{"name", "x"}});
    EXPECT_EQ(nav.stackNames(), (QStringList{"/a", "/gate"}));
    // What was meant for "/guarded" is not handed on to "/gate".
    EXPECT_TRUE(nav.stack().last().arguments.isEmpty());
    nav.replaceAll("/guarded");
    EXPECT_EQ(nav.stackNames(), QStringList{"/gate"});
    guard->open = true;
    nav.push("/guarded", {{"name", "x"}});
    EXPECT_EQ(nav.stackNames(), (QStringList{"/gate", "/guarded"}));
    EXPECT_EQ(nav.stack().last().arguments.value("name"), "x");
}

TEST_F(NavigatorTest, GoBackClosesASnackBarBeforePopping)
{
    nav.replaceAll("/a");
    nav.push("/b");
    SnackBarService::instance().show("已删除");
    nav.goBack();
    EXPECT_FALSE(SnackBarService::instance().isShowing());
    // The first goBack() was spent on the snack bar, so both routes are still there.
    EXPECT_EQ(nav.depth(), 2);
    nav.goBack();
    EXPECT_EQ(nav.stackNames(), QStringList{"/a"});
    nav.goBack(); // nothing to pop: nothing happens
    EXPECT_EQ(nav.stackNames(), QStringList{"/a"});
}

TEST_F(NavigatorTest, DialogRouteAnswersWithTheButtonOrEmptyWhenDismissed)
{
    nav.replaceAll("/a");
    auto &dialogs = DialogService::instance();
    dialogs.clearHistory();

    // Answered by a button.
    QObject ctx;
    // The answer is queued so that it arrives in a later turn, once ask() has returned and the
    // test is waiting. The id and the button text are copied because the signal's arguments are
    // gone by then.
    QObject::connect(&dialogs, &DialogService::opened, &ctx, [&](int id, const QString &, const QString &, const QStringList &buttons) {
        QMetaObject::invokeMethod(&ctx, [&dialogs, id, b = buttons.first()] { dialogs.answer(id, b); }, Qt::QueuedConnection);
    });
    EXPECT_EQ(test::await(dialogs.ask("发现新版本", "修复问题", {"下次再说", "立即更新"})), "下次再说");
    EXPECT_EQ(nav.stackNames(), QStringList{"/a"});
    ASSERT_EQ(dialogs.history().size(), 1);
    EXPECT_EQ(dialogs.history()[0].title, "发现新版本");
    // Left connected, this handler would also answer the next dialog with its first button.
    QObject::disconnect(&dialogs, nullptr, &ctx, nullptr);

    // A forced dialog ignores a tap outside; replacing the stack ends it empty.
    QObject::connect(&dialogs, &DialogService::opened, &ctx, [&](int id, const QString &, const QString &, const QStringList &) {
        QMetaObject::invokeMethod(&ctx, [&, id] {
            // The dialog was asked with false as its last argument, so dismiss() has no effect and
            // its "dialog" entry stays on the stack until the replace-all.
            dialogs.dismiss(id);
            EXPECT_TRUE(dialogs.isOpen(id));
            EXPECT_EQ(nav.stackNames(), (QStringList{"/a", "dialog"}));
            nav.replaceAll("/b");
        }, Qt::QueuedConnection);
    });
    EXPECT_EQ(test::await(dialogs.ask("提示", "必须更新", {"立即更新"}, false)), "");
    EXPECT_EQ(nav.stackNames(), QStringList{"/b"});
}

TEST_F(NavigatorTest, DialogOpenedBeforeAnyRouteCanBeAnswered)
{
    // A dialog shown while no page is on the stack yet is the bottom entry; its
    // answer still closes it and resumes the caller.
    auto &dialogs = DialogService::instance();
    ASSERT_EQ(nav.depth(), 0);
    QObject ctx;
    QObject::connect(&dialogs, &DialogService::opened, &ctx, [&](int id, const QString &, const QString &, const QStringList &) {
        QMetaObject::invokeMethod(&ctx, [&dialogs, id] { dialogs.answer(id, "好"); }, Qt::QueuedConnection);
    });
    std::optional<QString> answer;
    const QString title = "提示", message = "内容";
    const QStringList buttons{"好"};
    // The coroutine reads its captures through this lambda object, so the lambda has to be a named
    // local that outlives the suspended task.
    auto asking = [&]() -> QCoro::Task<void> { answer = co_await dialogs.ask(title, message, buttons); };
    auto task = asking();
    EXPECT_TRUE(test::spinUntil([&] { return answer.has_value(); })) << "the caller was never resumed";
    EXPECT_EQ(answer.value_or("<none>"), "好");
    EXPECT_EQ(nav.depth(), 0);

    // A page at the bottom still stays.
    const int page = nav.replaceAll("/a");
    // The bottom page refuses removal, although the dialog above was removed from that same
    // position.
    EXPECT_FALSE(nav.remove(page));
    EXPECT_EQ(nav.stackNames(), QStringList{"/a"});
}

TEST_F(NavigatorTest, DialogsEndedTogetherEachResumeTheirCaller)
{
    // A dialog over another (help over a sheet), both ended by one
    // replace-all after the lower one's own answer is still on its way.
    nav.replaceAll("/a");
    auto &dialogs = DialogService::instance();
    std::optional<QString> lower, upper;
    auto waitLower = [&]() -> QCoro::Task<void> { lower = co_await dialogs.open(QUrl("qrc:/Sheet.qml")); };
    auto waitUpper = [&]() -> QCoro::Task<void> { upper = co_await dialogs.open(QUrl("qrc:/Help.qml")); };
    auto a = waitLower();
    // The coroutine runs at once up to its first wait, so the lower dialog is already the top
    // entry here.
    const int lowerId = nav.stack().last().id;
    dialogs.answer(lowerId, "选好了");
    auto b = waitUpper();
    nav.replaceAll("/b");
    EXPECT_TRUE(test::spinUntil([&] { return lower && upper; }, 2000));
    EXPECT_EQ(lower.value_or("<none>"), "选好了");
    EXPECT_EQ(upper.value_or("<none>"), "");
    test::spinUntil([] { return false; }, 50); // nothing late reaches a finished wait
}

TEST(ToastService, RecordsTextsAndClosesLoadingAfterTheNextTurn)
{
    auto &toast = ToastService::instance();
    toast.clearHistory();
    QSignalSpy shown(&toast, &ToastService::toastShown);
    toast.show("复制成功");
    EXPECT_EQ(toast.history(), QStringList{"复制成功"});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][1].toInt(), ToastService::ShortToastMs);

    toast.showLoading();
    toast.showLoading();
    EXPECT_TRUE(toast.isLoading());
    // One call ends both showLoading() calls above.
    toast.closeAllLoading();
    EXPECT_TRUE(toast.isLoading()) << "closes after the next frame, not at once";
    EXPECT_TRUE(test::spinUntil([&] { return !toast.isLoading(); }));
}

} // namespace
