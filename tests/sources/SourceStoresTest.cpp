/*
 * Runs the source stores against a database opened anew for each test. Store calls are
 * asynchronous, so each goes through await() before its result is checked. A result without a
 * value, or false from a delete, means that the operation failed, while an empty list means that
 * it ran and found nothing. Most tests insert rows, read them back by load and find, and delete
 * some to see which remain; the last one closes the database first and expects failures.
 */
#include "frame/core/FrameSettings.h"
#include "frame/database/SourcesFlag.h"
#include "frame/database/VideoDatabase.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/RemoteParseInterfaceStore.h"
#include "sources/store/SubscriptionStore.h"
#include "sources/store/UserParseInterfaceStore.h"
#include "sources/store/WebSourceStore.h"
#include "support/AsyncTest.h"
#include "support/TempAppFolders.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using json = nlohmann::ordered_json;
using yj::test::await;

namespace {

// GoogleTest builds a new fixture object for each test, so each gets its own TempAppFolders and
// database.
class SourceStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs on a
        // database that did not open.
        ASSERT_TRUE(tmp.openVideoDatabase());
    }
    // The flag is a singleton that outlives the fixture; without this, a value set during one test
    // would carry over into the next.
    void TearDown() override { yj::SourcesFlag::instance().set(false); }

    // Fills the five columns and leaves paixu unset, so the record holds nothing that the table
    // cannot store.
    static yj::ApiSource api(const QString &name, const QString &ua = "UA")
    {
        yj::ApiSource s;
        s.name = name;
        s.searchurl = "http://127.0.0.1:1/api.php/provide/vod/?ac=detail&wd=";
        s.searchua = ua;
        s.detailurl = "http://127.0.0.1:1/api.php/provide/vod/?ac=detail&ids=";
        s.detailua = ua;
        return s;
    }

    yj::test::TempAppFolders tmp;
};

TEST_F(SourceStoresTest, ApiSourcesInsertLoadFindAndDeleteByName)
{
    const yj::ApiSourceStore store;
    // The first and last names are equal, because names need not be unique. The third would turn a
    // condition like name = '...' into one that matches every row if it were pasted into the SQL
    // text.
    const QStringList names = {"甲", "O'Brien \"quoted\"", "x' OR '1'='1", "甲"};
    for (const QString &n : names)
        ASSERT_TRUE(await(store.insertApiSource(api(n))).has_value());

    const auto all = await(store.loadApiSources());
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 4);
    EXPECT_EQ(all->at(1).name, names[1]) << "storage order";
    // The loaded record's toJson() equals a plain row, so loading adds no row id or other extra
    // key.
    EXPECT_EQ(all->at(0).toJson(), api("甲").toRow()) << "every column in column order";

    // Names with quotes find exactly their rows; nothing is interpreted.
    EXPECT_EQ(await(store.findApiSourcesByName(names[1]))->size(), 1);
    // One row and not four shows that the name is compared as a value, with its OR part having no
    // effect.
    EXPECT_EQ(await(store.findApiSourcesByName(names[2]))->size(), 1);
    // The trailing space makes this a different name: the lookup is exact.
    EXPECT_TRUE(await(store.findApiSourcesByName("甲 "))->isEmpty());

    // Deleting a name removes every row of it and nothing else.
    EXPECT_TRUE(await(store.deleteApiSourcesByName(names[2])));
    // Both rows of this name go in one call: 4 rows less 1 less 2 leaves the O'Brien row.
    EXPECT_TRUE(await(store.deleteApiSourcesByName("甲")));
    const auto left = await(store.loadApiSources());
    ASSERT_EQ(left->size(), 1);
    EXPECT_EQ(left->front().name, names[1]);
    // Deleting a name without rows still succeeds; false is for a delete that could not run.
    EXPECT_TRUE(await(store.deleteApiSourcesByName("none")));
}

TEST_F(SourceStoresTest, ApiSourceInsertTakesOnlyColumnKeys)
{
    const yj::ApiSourceStore store;
    QString error;
    // The JSON overload passes its keys on as given, so paixu, which is no column, makes the whole
    // insert fail and the reason arrives through the error pointer.
    const json withPaixu = {{"name", "a"}, {"searchurl", "u="}, {"paixu", 1}};
    EXPECT_FALSE(await(store.insertApiSource(withPaixu, &error)).has_value());
    EXPECT_EQ(error, "table apiyuan has no column named paixu");
    // SQL can bind values but not column names, so a key has to match a real column. The load
    // afterwards shows that the table still exists and that neither refused insert left a row.
    const json injected = {{"name", "a"}, {"name) VALUES ('x'); DROP TABLE apiyuan; --", "y"}};
    EXPECT_FALSE(await(store.insertApiSource(injected, &error)).has_value());
    EXPECT_TRUE(await(store.loadApiSources())->isEmpty());

    // Missing keys store null; the record overload inserts the five columns
    // even when the record came from a document with more keys.
    const auto id = await(store.insertApiSource(json{{"name", "b"}, {"searchurl", "u="}}));
    ASSERT_TRUE(id.has_value());
    const auto doc = yj::ApiSource::fromJson(json{{"name", "c"}, {"paixu", 2}, {"zz", 1}});
    EXPECT_TRUE(await(store.insertApiSource(doc)).has_value());
    const auto rows = await(store.loadApiSources());
    ASSERT_EQ(rows->size(), 2);
    // Only name and searchurl were given, so detailua reads back as a null QString, yet the record
    // still lists all five columns.
    EXPECT_TRUE(rows->at(0).detailua.isNull());
    EXPECT_EQ(rows->at(0).toJson().size(), 5u);
}

TEST_F(SourceStoresTest, SubscriptionsByUrlAndThePublicOne)
{
    const yj::SubscriptionStore store;
    const yj::Subscription pub{"公共订阅", "http://127.0.0.1:1/public.json", "a@b.c"};
    // Both kinds of quote in the address must survive storing, lookup and deletion unchanged.
    const yj::Subscription mine{"我的", "http://127.0.0.1:1/my'sub\".json", "me"};
    ASSERT_TRUE(await(store.insertSubscription(pub)));
    ASSERT_TRUE(await(store.insertSubscription(mine)));

    // Both come back in the order in which they were inserted.
    EXPECT_EQ(*await(store.loadSubscriptions()), (QList<yj::Subscription>{pub, mine}));
    EXPECT_EQ(*await(store.findPublicSubscription()), QList<yj::Subscription>{pub});
    EXPECT_EQ(*await(store.findSubscriptionByUrl(mine.dyurl)), QList<yj::Subscription>{mine});
    EXPECT_TRUE(await(store.findSubscriptionByUrl("HTTP://127.0.0.1:1/public.json"))->isEmpty()) << "case-sensitive";

    EXPECT_TRUE(await(store.deleteSubscriptionByUrl(mine.dyurl)));
    EXPECT_EQ(*await(store.loadSubscriptions()), QList<yj::Subscription>{pub});
}

TEST_F(SourceStoresTest, WebSourcesAreReadAndDeletedByName)
{
    // Plain SQL sets just three of the thirteen columns; the others stay null, which the playUA
    // check below relies on.
    QSqlQuery q(yj::videoDatabaseHandle());
    ASSERT_TRUE(q.prepare("INSERT INTO zhanyuan (name, searchUrl, searchname) VALUES (?, ?, ?)"));
    for (const QString &n : {QString("站1"), QString("站'2"), QString("站1")}) {
        // Values are bound by position, so their order must follow the column list: name,
        // searchUrl, searchname. The prepared statement is reused for all three rows.
        q.addBindValue(n);
        q.addBindValue("http://127.0.0.1:1");
        q.addBindValue("//a[@class=&&&t&&&]");
        ASSERT_TRUE(q.exec());
    }
    const yj::WebSourceStore store;
    const auto all = await(store.loadWebSources());
    ASSERT_EQ(all->size(), 3);
    EXPECT_EQ(all->at(0).searchUrl, "http://127.0.0.1:1");
    EXPECT_TRUE(all->at(0).playUA.isNull());
    EXPECT_EQ(all->at(0).toJson().size(), 13u);
    EXPECT_EQ(await(store.findWebSourcesByName("站'2"))->size(), 1);
    // Two of the three rows share this name, so one remains.
    EXPECT_TRUE(await(store.deleteWebSourcesByName("站1")));
    EXPECT_EQ(await(store.loadWebSources())->size(), 1);
}

TEST_F(SourceStoresTest, ParseInterfacesByLineName)
{
    // The two stores take the same record type but keep separate rows, so what is added through
    // one is not found through the other.
    const yj::RemoteParseInterfaceStore remote;
    const yj::UserParseInterfaceStore user;
    ASSERT_TRUE(await(remote.insertRemoteParseInterface({"qq", "http://127.0.0.1:1/a?url=", "http://127.0.0.1:1/b?url="})));
    ASSERT_TRUE(await(remote.insertRemoteParseInterface({"youku", "http://127.0.0.1:1/c?url=", {}})));
    ASSERT_TRUE(await(remote.insertRemoteParseInterface({"qq", "http://127.0.0.1:1/web=1&url=", {}})));
    ASSERT_TRUE(await(user.insertUserParseInterface({"qq", "http://127.0.0.1:1/u?url=", ""})));

    const auto qq = await(remote.findRemoteParseInterfaces("qq"));
    // Two of the three remote rows carry qq. They keep insertion order, so the first is the one
    // with a beiurl.
    ASSERT_EQ(qq->size(), 2);
    EXPECT_EQ(qq->at(0).beiurl, "http://127.0.0.1:1/b?url=");
    EXPECT_TRUE(await(remote.findRemoteParseInterfaces("QQ"))->isEmpty());
    EXPECT_EQ(await(user.findUserParseInterfaces("qq"))->size(), 1);
    EXPECT_TRUE(await(user.findUserParseInterfaces("youku"))->isEmpty());
    EXPECT_EQ(await(remote.loadRemoteParseInterfaces())->size(), 3);

    EXPECT_TRUE(await(remote.deleteRemoteParseInterfacesByCode("qq")));
    EXPECT_EQ(await(remote.loadRemoteParseInterfaces())->size(), 1);
    EXPECT_TRUE(await(remote.deleteAllRemoteParseInterfaces()));
    EXPECT_TRUE(await(remote.loadRemoteParseInterfaces())->isEmpty());
    EXPECT_EQ(await(user.loadUserParseInterfaces())->size(), 1) << "user interfaces are kept";
}

TEST_F(SourceStoresTest, ClosedDatabaseGivesNoneAndDeletesFail)
{
    // Closing has to be awaited, or the calls below might still find the database open.
    await(yj::closeVideoDatabase());
    // No value is expected here, not an empty list, so callers can tell a failed load from a table
    // without rows.
    EXPECT_FALSE(await(yj::ApiSourceStore().loadApiSources()));
    EXPECT_FALSE(await(yj::ApiSourceStore().insertApiSource(api("a"))));
    EXPECT_FALSE(await(yj::SubscriptionStore().findPublicSubscription()));
    EXPECT_FALSE(await(yj::SubscriptionStore().deleteSubscriptionByUrl("x")));
    EXPECT_FALSE(await(yj::WebSourceStore().deleteWebSourcesByName("x")));
    EXPECT_FALSE(await(yj::RemoteParseInterfaceStore().deleteAllRemoteParseInterfaces()));
    EXPECT_FALSE(await(yj::UserParseInterfaceStore().findUserParseInterfaces("qq")));
}

} // namespace
