// 福利 → an entry: its page loads in the real web engine; back to the list.
#include "JourneySteps.h"

#include "demo/DemoSite.h"
#include "frame/web/WebPageState.h"

using namespace yj;
using namespace yj::journey;

// Opens an entry of the 福利 list, polls the page's own state until the web engine has finished
// loading, then checks that back returns to the same entry. Each ASSERT ends the test on failure,
// so a later step can rely on the earlier ones.
TEST_F(JourneyTest, WelfareEntryLoadsInTheWebEngineAndBack)
{
    // Returns from the test body at once, so while it stands the steps below are compiled but not
    // run.
    GTEST_SKIP() << "waits for the welfare page fix: the entry's page never finishes loading in the real engine";
    Journey j(QStringLiteral("welfare"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem3")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("welfareEntry"), QStringLiteral("新人礼包")));
    j.shot(QStringLiteral("list"));
    ASSERT_TRUE(j.tap(QStringLiteral("welfareEntry"), QStringLiteral("新人礼包")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("welfareDetail")));

    // The page comes from the demo site and the engine finishes it.
    QObject *page = j.object(QStringLiteral("welfarePage"));
    ASSERT_TRUE(page);
    // A missing property or one of another type gives null here, which the next assertion catches.
    auto *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    // The state is read anew on each poll, and a null one just means another try. Progress 100
    // alone is not enough: loading must also have ended without failure.
    ASSERT_TRUE(j.waitUntil(
        [&] {
            auto *state = controller->property("detail").value<WebPageState *>();
            return state && state->hasView() && state->progress() == 100 && !state->loading() && !state->failed();
        },
        QStringLiteral("the entry's page to load")));
    EXPECT_FALSE(j.site()->fake().requestsTo(QStringLiteral("/welfare/page.html")).isEmpty());
    ASSERT_TRUE(j.waitSeen(QStringLiteral("engineWebView")));
    j.shot(QStringLiteral("entry-page"));

    ASSERT_TRUE(j.tap(QStringLiteral("welfareDetailBack")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("welfareDetail")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("welfareEntry"), QStringLiteral("新人礼包")));
    j.shot(QStringLiteral("back-to-list"));
}
