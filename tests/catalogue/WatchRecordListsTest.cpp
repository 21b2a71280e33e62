// The lists over `post`: the history (one per name) and the home tab's recent
// history (every row), refreshed after each change of the table.
#include "DetailFixture.h"
#include "catalogue/home/HomeBannerController.h"
#include "catalogue/records/WatchRecordLists.h"
#include "platform/controllers/ControllerRegistry.h"

#include <gtest/gtest.h>

using namespace yj;
using json = nlohmann::ordered_json;
using yj::test::await;

namespace {

WatchRecord record(const QString &name, qint64 time)
{
    WatchRecord r;
    r.name = name;
    r.laiyuan = "源A";
    r.time = time;
    r.searchUrl = r.detaillist = r.detailxl = r.detailjs = r.detailjsurl = "1";
    return r;
}

json row(const QString &name, qint64 time)
{
    return toJson(record(name, time));
}

// "name@time" of each record, in list order.
QStringList shown(const QList<WatchRecord> &records)
{
    QStringList out;
    for (const WatchRecord &r : records)
        out << r.name + "@" + QString::number(r.time);
    return out;
}

class WatchRecordLists : public yj::test::VideoDatabaseFixture {
protected:
    void SetUp() override
    {
        VideoDatabaseFixture::SetUp();
        ControllerRegistry::instance().closeAll();
    }
    void TearDown() override { ControllerRegistry::instance().closeAll(); }

    static WatchHistoryController *history() { return ControllerRegistry::instance().find<WatchHistoryController>(); }
    static HomeBannerController *home() { return ControllerRegistry::instance().find<HomeBannerController>(); }
};

TEST_F(WatchRecordLists, SaveCreatesAndRefillsBothLists)
{
    ASSERT_FALSE(history());
    ASSERT_FALSE(home());
    ASSERT_TRUE(await(saveWatchRecordRow(record("甲", 1000))));
    ASSERT_TRUE(history()) << "a save registers the history controller when it is missing";
    ASSERT_TRUE(home()) << "and the home tab's controller";
    EXPECT_EQ(shown(history()->records()), QStringList{"甲@1000"});
    EXPECT_EQ(shown(home()->recentHistory()), QStringList{"甲@1000"});

    // The registered instances are kept and refilled: the saved video moves to the head.
    WatchHistoryController *firstHistory = history();
    std::vector<qsizetype> sizesSeen;
    QObject::connect(home(), &HomeBannerController::recentHistoryChanged, home(),
                     [&] { sizesSeen.push_back(home()->recentHistory().size()); });
    ASSERT_TRUE(await(saveWatchRecordRow(record("乙", 1))));
    ASSERT_TRUE(await(saveWatchRecordRow(record("甲", 2000))));
    EXPECT_EQ(history(), firstHistory);
    EXPECT_EQ(shown(history()->records()), (QStringList{"甲@2000", "乙@1"}));
    EXPECT_EQ(shown(home()->recentHistory()), (QStringList{"甲@2000", "乙@1"}));
    // Each reload shows the empty list before the refilled one.
    EXPECT_EQ(sizesSeen, (std::vector<qsizetype>{0, 2, 0, 2}));
    EXPECT_EQ(home()->recentHistoryVariant().front().toMap().value("name"), "甲");
}

TEST_F(WatchRecordLists, RecentHistoryKeepsEveryRowNewestFirst)
{
    // An import may leave several rows of one name.
    const auto error = await(rewriteWatchRecordRows({row("甲", 1), row("乙", 2), row("甲", 3), row("", 4), row("", 5)}));
    EXPECT_FALSE(error) << error->toStdString();
    ASSERT_TRUE(history() && home());
    EXPECT_EQ(shown(home()->recentHistory()), (QStringList{"@5", "@4", "甲@3", "乙@2", "甲@1"}));
    EXPECT_EQ(shown(history()->records()), (QStringList{"@5", "甲@3", "乙@2"}));

    // A registered home controller also reloads on its own.
    await(home()->reloadRecentHistory());
    EXPECT_EQ(home()->recentHistory().size(), 5);
}

TEST_F(WatchRecordLists, DeleteClearAndFailedImportRefreshBothLists)
{
    ASSERT_FALSE(await(rewriteWatchRecordRows({row("甲", 1), row("乙", 2), row("甲", 3)})));

    // Deleting a name removes its rows that are not on show as well.
    EXPECT_TRUE(await(deleteWatchRecordRows("甲")));
    EXPECT_EQ(shown(history()->records()), QStringList{"乙@2"});
    EXPECT_EQ(shown(home()->recentHistory()), QStringList{"乙@2"});

    // A rewrite with an element it cannot write leaves the history as it was:
    // a non-object, a list value, an unknown column.
    json listValue = row("己", 5);
    listValue["laiyuan"] = json::array({1});
    json unknownColumn = row("己", 5);
    unknownColumn["paixu"] = 1;
    const struct {
        std::vector<json> rows;
        const char *mentions;
    } bad[] = {
        {{row("丙", 1), row("丁", 2), json(3), row("戊", 4)}, "3"},
        {{row("丙", 1), listValue}, "laiyuan"},
        {{row("丙", 1), unknownColumn}, "paixu"},
    };
    for (const auto &c : bad) {
        const auto error = await(rewriteWatchRecordRows(c.rows));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(c.mentions)) << error->toStdString();
        EXPECT_EQ(shown(home()->recentHistory()), QStringList{"乙@2"});
        EXPECT_EQ(shown(history()->records()), QStringList{"乙@2"});
    }

    ASSERT_FALSE(await(rewriteWatchRecordRows({row("丙", 1)})));
    EXPECT_TRUE(await(clearWatchRecordRows()));
    EXPECT_TRUE(history()->records().isEmpty());
    EXPECT_TRUE(home()->recentHistory().isEmpty());
}

TEST_F(WatchRecordLists, FavouritesNewestFirstWithoutMerging)
{
    const FavouritesStore star;
    for (const auto &r : {record("甲", 1), record("乙", 2), record("甲", 3)})
        ASSERT_TRUE(await(star.insertFavourite(r)));
    auto *favourites = ControllerRegistry::instance().findOrCreate<FavouritesController>();
    EXPECT_EQ(shown(favourites->records()), (QStringList{"甲@3", "乙@2", "甲@1"}));
    // Saving history leaves the favourites alone.
    ASSERT_TRUE(await(saveWatchRecordRow(record("丙", 1))));
    EXPECT_EQ(favourites->count(), 3);
}

} // namespace
