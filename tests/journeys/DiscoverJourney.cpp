// 发现 → a source → a category → a card: the episode plays; a danmaku comment
// sent from the composer runs over the video.
#include "JourneySteps.h"

#include "demo/DemoSite.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/danmaku/DanmakuOverlay.h"
#include "playback/state/PlayerGlobals.h"

using namespace yj;
using namespace yj::journey;

TEST_F(JourneyTest, DiscoverACategoryPlayAndSendADanmaku)
{
    Journey j(QStringLiteral("discover"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem1")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("discoverPage")));
    // The tab loaded with the other tabs at start, before the first source
    // was stored, and shows "加载失败": a person taps "重试".
    if (j.seen(QStringLiteral("discoverRetry")))
        ASSERT_TRUE(j.tap(QStringLiteral("discoverRetry")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sourceChip")));
    ASSERT_TRUE(j.tap(QStringLiteral("sourceChip"), QStringLiteral("演示影视(JSON)")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("topCategoryChip")));
    j.shot(QStringLiteral("source"));

    // The second category of the source, then its first card.
    QQuickItem *second = nullptr;
    ASSERT_TRUE(j.waitUntil(
        [&] {
            QObject *row = j.object(QStringLiteral("topCategoryChips"));
            return row && row->property("count").toInt() >= 2;
        },
        QStringLiteral("two categories")));
    {
        QObject *row = j.object(QStringLiteral("topCategoryChips"));
        QMetaObject::invokeMethod(row, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, second), Q_ARG(int, 1));
        ASSERT_TRUE(second);
    }
    const QString category = second->property("label").toString();
    ASSERT_TRUE(j.tap(QStringLiteral("topCategoryChip"), category));
    ASSERT_TRUE(j.waitUntil([&] { return j.seen(QStringLiteral("topCategoryChip"), category)
                                         && j.seen(QStringLiteral("topCategoryChip"), category)->property("selected").toBool(); },
                            QStringLiteral("the category chosen")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("videoCard")));
    j.shot(QStringLiteral("category"));
    QQuickItem *card = j.seen(QStringLiteral("videoCard"));
    const QString title = card->property("item").toMap().value(QStringLiteral("vod_name")).toString();
    ASSERT_FALSE(title.isEmpty());
    ASSERT_TRUE(j.tap(QStringLiteral("videoCard"), title));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("playerPage")));
    ASSERT_TRUE(j.waitPlaying());
    EXPECT_EQ(PlayerGlobals::instance().videoName(), title);
    j.shot(QStringLiteral("playing"));

    // A comment typed in the composer runs over the video.
    ASSERT_TRUE(j.tap(QStringLiteral("sendDanmakuButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("danmakuComposer")));
    ASSERT_TRUE(j.tap(QStringLiteral("danmakuInput")));
    ASSERT_TRUE(j.type(QStringLiteral("你好云笺")));
    j.shot(QStringLiteral("composer"));
    auto *overlay = qobject_cast<DanmakuOverlay *>(j.object(QStringLiteral("danmakuOverlay")));
    ASSERT_TRUE(overlay);
    const auto handled = overlay->lanes().handledCount();
    ASSERT_TRUE(j.tap(QStringLiteral("danmakuSendButton")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("danmakuComposer")));
    ASSERT_TRUE(j.waitUntil([&] { return overlay->lanes().handledCount() > handled && overlay->runningCount() > 0; },
                            QStringLiteral("the comment on the overlay")));
    // The demo's danmaku service received it.
    const auto &requests = j.site()->fake().requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const test::RecordedRequest &r) {
        return r.method == "POST" && QString::fromUtf8(r.body).contains(QStringLiteral("你好云笺"));
    }));
    j.shot(QStringLiteral("danmaku"));
}
