// The search page offscreen at 390x844: history, results grouped by title,
// the line picker and its "/kan" argument map. Screenshots go to
// $YJ_SCREENSHOT_DIR (or ./screenshots).

#include "catalogue/search/SearchHistoryController.h"
#include "catalogue/search/VideoSearchController.h"
#include "catalogue/search/VideoSearchState.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/store/JsonFileStore.h"
#include "frame/views/NetworkPosterProvider.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/memory/HeapRelease.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "sources/store/ApiSourceStore.h"
#include "support/AsyncTest.h"
#include "support/QmlPageHarness.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <atomic>
#include <memory>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace yj;
using yj::test::await;
using yj::test::FakeResponse;
using Json = nlohmann::ordered_json;

namespace {

// The page gets this id as its routeId, and closeScope() is called with the same one to let go the
// controllers the page made.
constexpr int RouteId = 4242;

// A poster-like PNG: a diagonal gradient with a sun and hills.
QByteArray cover(const char *colour)
{
    QImage image(190, 140, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 190, 140);
    g.setColorAt(0, QColor(colour));
    g.setColorAt(1, QColor("#1B1C22"));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 128));
    p.drawEllipse(QPointF(150, 36), 18, 18);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawPolygon(QPolygonF({QPointF(0, 140), QPointF(60, 70), QPointF(100, 110), QPointF(130, 85), QPointF(190, 140)}));
    // The painter must be finished with the image before the image is saved.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The line cell of the sheet's grid that shows the label.
QQuickItem *lineCellLabelled(QQuickItem *node, const QString &label)
{
    if (!node)
        return nullptr;
    // A cell is judged by its direct children and not searched deeper. If the label does not
    // match, null sends the caller on to the next sibling.
    if (node->objectName() == "lineCell") {
        for (QQuickItem *text : node->childItems())
            if (text->property("text").toString() == label)
                return node;
        return nullptr;
    }
    // Walks childItems(), the visual tree, depth first; the delegates of a view hang there and
    // need not be among its QObject children.
    for (QQuickItem *child : node->childItems())
        if (QQuickItem *hit = lineCellLabelled(child, label))
            return hit;
    return nullptr;
}

// The first item under node named so whose `modelData` (or its property `key`) is value.
QQuickItem *delegateFor(QQuickItem *node, const QString &name, const QVariant &value, const QString &key = {})
{
    if (!node)
        return nullptr;
    // An item without the property gives an invalid QVariant, which equals none of the values
    // looked for. The name must match as well, so other delegates over the same data are passed
    // by.
    if (node->objectName() == name && node->property(key.isEmpty() ? "modelData" : key.toUtf8().constData()) == value)
        return node;
    for (QQuickItem *child : node->childItems())
        if (QQuickItem *hit = delegateFor(child, name, value, key))
            return hit;
    return nullptr;
}

// Loads the real page in an offscreen window over a loopback server. The fixture does not own the
// controllers: the page makes them under RouteId, tests find them by type in the registry, and
// TearDown closes that scope.
class SearchPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::DocumentsDir, tmp.filePath("Documents"));
        s.setValue(settings_keys::DatabasesDir, tmp.filePath("databases"));
        s.setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        ASSERT_TRUE(await(VideoDatabase::open()));
        VideoSearchState::instance().clearResults();
        VideoSearchState::instance().setSearchFieldText(QString());
        // Toasts are kept by a singleton, and one test compares the whole history.
        ToastService::instance().clearHistory();
    }
    void TearDown() override
    {
        // the window, its textures and the loaded posters go before the check for leaks
        harness.reset();
        // Objects given to deleteLater() go when their event is delivered; this does it now
        // instead of waiting for an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The scope closes after the page is gone, so no item is left bound to a controller that
        // is being closed.
        ControllerRegistry::instance().closeScope(RouteId);
        Navigator::instance().reset();
        // Lets work that is still queued run out before the database closes under it.
        QTest::qWait(10);
        await(VideoDatabase::close());
        FrameSettings::instance().resetToDefaults();
    }

    // Sets up three sources with two hits each. 山河远方 is in all three answers, so six hits make
    // four titles, one with three lines and three with one.
    void serveCatalogue()
    {
        // Covers only for screenshot runs: Qt Quick's pixmap cache keeps the
        // decoded posters until after LeakSanitizer's exit check.
        if (qEnvironmentVariableIsSet("YJ_SCREENSHOT_DIR")) {
            for (auto [path, colour] : {std::pair{"/c1.png", "#3D8BFF"}, {"/c2.png", "#FF7A45"}, {"/c3.png", "#36CFC9"}, {"/c4.png", "#9254DE"}})
                fake.route(path, FakeResponse::bytes(cover(colour), "image/png"));
        }
        auto list = [&](std::initializer_list<std::tuple<int, const char *, const char *, const char *>> items) {
            Json l = Json::array();
            for (const auto &[id, name, pic, blurb] : items)
                l.push_back({{"vod_id", id}, {"vod_name", name}, {"vod_pic", fake.url(pic).toStdString()}, {"vod_blurb", blurb}});
            // Wraps the rows in the {"list":[...]} form that the search reads.
            return FakeResponse::text(QByteArray::fromStdString(Json{{"list", l}}.dump()));
        };
        fake.route("/a", list({{1, "山河远方", "/c1.png", "一支勘探队穿越西部山河的二十年，从青年到白头，脚下的路一寸一寸变成了铁路与城市。"},
                               {2, "星海来信", "/c2.png", "宇航员与地面女儿之间的一封封来信。"}}));
        fake.route("/b", list({{7, "山河远方", "/c1.png", "另一条线路的简介"}, {8, "小城灯火", "/c3.png", "江南小城一家面馆里的人间烟火。"}}));
        fake.route("/c", list({{9, "山河远方", "/c1.png", ""}, {10, "雪线之上", "/c4.png", "海拔五千米的边防哨所。"}}));
        for (auto [name, path] : {std::pair{"极速影视", "/a"}, {"蓝光资源", "/b"}, {"高清专线", "/c"}}) {
            ApiSource row;
            row.name = QString::fromUtf8(name);
            // The address ends in "wd=", and the keyword is appended to it.
            row.searchurl = fake.url(path) + "?wd=";
            row.searchua = "ua";
            row.detailurl = fake.url("/detail?ids=");
            row.detailua = "dua";
            ASSERT_TRUE(await(ApiSourceStore().insertApiSource(row)));
        }
    }

    QObject *loadPage()
    {
        // The providers must be known to the engine before the page is created, as its images may
        // ask for them while it loads.
        registerImageProviders(harness->engine());
        return harness->loadPage(QUrl("qrc:/Yunjian/Catalogue/VideoSearchPage.qml"), {{"routeId", RouteId}});
    }

    QTemporaryDir tmp;
    test::LoopbackFake fake;
    std::unique_ptr<test::QmlPageHarness> harness = std::make_unique<test::QmlPageHarness>();
};

} // namespace

TEST_F(SearchPageTest, ResultsAreGroupedAndTheLinePickerOpensTheWatchPage)
{
    serveCatalogue();
    // Written before the page loads, so that the history finds the five keywords when it first
    // reads the file.
    ASSERT_TRUE(await(JsonFileStore::write("searchlishi", R"(["山河","繁花","狂飙","长安三万里","流浪地球2"])")));
    QObject *page = loadPage();
    ASSERT_TRUE(page);
    // The registry hands out the controller that the page itself made, so the test watches the
    // same object the page is bound to.
    auto *controller = ControllerRegistry::instance().find<VideoSearchController>();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->autofocus());

    // before the first run: the history block with the stored keywords
    ASSERT_TRUE(harness->waitFor("searchHistoryBlock"));
    auto *history = ControllerRegistry::instance().find<SearchHistoryController>();
    ASSERT_TRUE(history);
    // The stored keywords are read asynchronously, so the chips are polled.
    EXPECT_TRUE(test::spinUntil([&] { return history->chips().size() == 5; }));
    QTest::qWait(50);
    harness->screenshot("search-history");

    // a tap on a keyword of the history searches it
    QQuickItem *chip = delegateFor(harness->window()->contentItem(), "historyChip", QString("山河"));
    ASSERT_TRUE(chip);
    test::clickItem(harness->window(), chip);
    // The tap also puts the keyword into the search field, besides starting the run.
    EXPECT_EQ(VideoSearchState::instance().searchFieldText(), "山河");
    ASSERT_TRUE(test::spinUntil([&] { return controller->total() == 3 && controller->done() == 3; }));
    ASSERT_TRUE(harness->waitFor("searchResultsList"));
    const QVariantList groups = controller->groups();
    // Six hits from three sources, grouped by title, make four.
    ASSERT_EQ(groups.size(), 4);
    // This title is first in each answer, so it heads the list whichever source answers first.
    EXPECT_EQ(groups[0].toMap()["name"], "山河远方");
    EXPECT_EQ(groups[0].toMap()["lineCount"], 3);
    EXPECT_EQ(harness->find("searchProgressText")->property("text").toString(), "搜索完成");
    QTest::qWait(1200); // covers fade in
    EXPECT_FALSE(harness->screenshot("search-results").isEmpty());

    // a tap on the title's card: the sheet holds its three lines from its
    // first frame on, while it is still coming in
    auto *sheet = harness->find("linePickerSheet");
    auto *countText = harness->find("lineCountText");
    auto *noLines = harness->find("noLinesText");
    ASSERT_TRUE(sheet && countText && noLines);
    // Result cards are told apart by their "name" property, where the history chips above are
    // matched by modelData.
    QQuickItem *card = delegateFor(harness->findAs<QQuickItem>("searchResultsList"), "searchResultCard", QString("山河远方"), "name");
    ASSERT_TRUE(card);
    test::clickItem(harness->window(), card);
    // `visible` turns true with the tap, `opened` when the entrance has ended. The checks between
    // the two catch a sheet that comes in empty and fills later.
    ASSERT_TRUE(sheet->property("visible").toBool());
    EXPECT_FALSE(sheet->property("opened").toBool()) << "still coming in";
    EXPECT_EQ(countText->property("text").toString(), "共 3 个线路");
    EXPECT_FALSE(noLines->property("visible").toBool());
    ASSERT_TRUE(harness->waitFor("lineGrid"));
    EXPECT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }));
    QTest::qWait(400); // the sheet's entrance, for the screenshot
    EXPECT_FALSE(harness->screenshot("search-line-picker").isEmpty());

    // a tap on a line: "/kan" with the 10-key map
    Navigator::instance().addRoute({"/kan", QUrl("qrc:/Yunjian/Playback/PlayerPage.qml"), nullptr, RouteKind::Page});
    // The answers arrive in any order, so the line's index in the hits is looked up by its label;
    // -1 means it was not found.
    int blue = -1;
    for (const QVariant &line : controller->linesFor("山河远方"))
        if (line.toMap()["label"] == "蓝光资源")
            blue = line.toMap()["index"].toInt();
    ASSERT_GE(blue, 0);
    // The index selects the hit: 蓝光资源 gave this title the id 7, which ends the detail address. The
    // cover is the "c" passed in.
    EXPECT_EQ(controller->watchArguments("山河远方", "c", blue).dump(),
              R"({"name":"山河远方","imgurl":"c","laiyuan":"蓝光资源","detailurl":")" + fake.url("/detail?ids=7").toStdString()
                  + R"(","detailua":"dua","searchUrl":null,"detaillist":null,"detailxl":null,"detailjs":null,"detailjsurl":null})");

    // the user taps the cell: the sheet closes and the watch page opens with that line
    QQuickItem *cell = lineCellLabelled(harness->findAs<QQuickItem>("lineGrid"), "蓝光资源");
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->isVisible());
    test::clickItem(harness->window(), cell);
    // the sheet goes with its lines on show until it is out of sight
    EXPECT_TRUE(sheet->property("visible").toBool()) << "still going out";
    EXPECT_EQ(countText->property("text").toString(), "共 3 个线路");
    EXPECT_FALSE(noLines->property("visible").toBool());
    ASSERT_TRUE(test::spinUntil([] { return Navigator::instance().currentRoute() == "/kan"; }));
    const QVariantMap args = Navigator::instance().stack().last().arguments;
    // The navigator carries the same ten keys that watchArguments() listed above.
    EXPECT_EQ(args.size(), 10);
    EXPECT_EQ(args["laiyuan"].toString(), "蓝光资源");
    // All three hits of the title have the same cover address, so this holds whichever of them
    // came first.
    EXPECT_EQ(args["imgurl"].toString(), fake.url("/c1.png"));
    EXPECT_TRUE(test::spinUntil([&] { return !harness->find("linePickerSheet")->property("visible").toBool(); }));
}

TEST_F(SearchPageTest, BlankKeywordToastsAndNothingToSearchShowsRetry)
{
    QObject *page = loadPage();
    ASSERT_TRUE(page);
    auto *controller = ControllerRegistry::instance().find<VideoSearchController>();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(harness->waitFor("searchHistoryBlock"));
    auto *field = harness->findAs<QQuickItem>("searchField");
    ASSERT_TRUE(field);
    // Key events go to the item with focus. They are sent as plain text with an unknown key, so
    // the Chinese keyword further down is typed in the same way.
    field->forceActiveFocus();

    // blank: "搜索" toasts and starts nothing
    QTest::sendKeyEvent(QTest::Click, harness->window(), Qt::Key_unknown, QStringLiteral("   "), Qt::NoModifier);
    EXPECT_EQ(VideoSearchState::instance().searchFieldText(), "   ");
    test::clickItem(harness->window(), harness->find("searchButton"));
    EXPECT_EQ(ToastService::instance().history(), QStringList{"请输入搜索内容"});
    // Time for a search started by mistake to show itself.
    QTest::qWait(50);
    EXPECT_FALSE(controller->searching());
    EXPECT_TRUE(harness->findAs<QQuickItem>("searchHistoryBlock")->isVisible());

    // the clear icon empties the field
    test::clickItem(harness->window(), harness->find("clearButton"));
    // The shared state is emptied together with the field, and the icon hides because nothing is
    // left to clear.
    EXPECT_EQ(VideoSearchState::instance().searchFieldText(), QString());
    EXPECT_FALSE(harness->findAs<QQuickItem>("clearButton")->isVisible());

    // nothing to search: the retry view
    field->forceActiveFocus();
    QTest::sendKeyEvent(QTest::Click, harness->window(), Qt::Key_unknown, QStringLiteral("山河"), Qt::NoModifier);
    test::clickItem(harness->window(), harness->find("searchButton"));
    // There are no rows, no subscription and no stored list in this fresh directory, so the run
    // ends with nothing to search.
    ASSERT_TRUE(test::spinUntil([&] { return controller->noResult(); }));
    ASSERT_TRUE(harness->waitFor("searchRetryView"));
    QTest::qWait(50);
    harness->screenshot("search-retry");

    // with a source now, "点击重试" runs the search again and its hits show
    serveCatalogue();
    test::clickItem(harness->window(), harness->find("retryButton"));
    // The old view's 0 of 0 can't end this wait: the flag must be cleared and all three sources
    // counted.
    ASSERT_TRUE(test::spinUntil([&] { return !controller->noResult() && controller->done() == 3 && controller->total() == 3; }));
    ASSERT_TRUE(harness->waitFor("searchResultsList"));
    EXPECT_EQ(controller->groups().size(), 4);

    // the clear icon brings the history back, with the keyword of this visit
    // only on the next one; "清除历史" empties it
    test::clickItem(harness->window(), harness->find("clearButton"));
    // The clear icon does more than empty the field: it also ends the run on show.
    EXPECT_FALSE(controller->searching());
    ASSERT_TRUE(harness->waitFor("searchHistoryBlock"));
    auto *history = ControllerRegistry::instance().find<SearchHistoryController>();
    ASSERT_TRUE(history);
    // The chips were read when the page opened and the file was empty; the search since then has
    // not changed them.
    EXPECT_EQ(history->chips(), QStringList{"无历史记录"});
    // The file already has the keyword. It is there once although it was searched twice, and the
    // blank input left no entry.
    EXPECT_EQ(await(JsonFileStore::read("searchlishi")), std::optional<QString>(R"(["山河"])"));
    test::clickItem(harness->window(), harness->find("clearHistoryButton"));
    // The file is emptied asynchronously, so it is polled until it holds an empty array.
    ASSERT_TRUE(test::spinUntil([&] { return await(JsonFileStore::read("searchlishi")) == std::optional<QString>("[]"); }));
    ASSERT_TRUE(test::spinUntil([&] { return delegateFor(harness->window()->contentItem(), "historyChip", QString("无历史记录")); }));
    EXPECT_EQ(history->chips(), QStringList{"无历史记录"});
}

// New hits reach the result list as rows added to the ones it shows: a card
// on show stays and counts the new line. Leaving the page lets the results,
// their groups and the list's model go, and the freed heap is given back.
TEST_F(SearchPageTest, CardsOnShowStayAsHitsComeAndGoWithThePage)
{
    auto late = std::make_shared<std::atomic_bool>(false);
    auto list = [](std::initializer_list<std::pair<int, const char *>> items) {
        Json l = Json::array();
        for (const auto &[id, name] : items)
            l.push_back({{"vod_id", id}, {"vod_name", name}, {"vod_blurb", "简介"}});
        return QByteArray::fromStdString(Json{{"list", l}}.dump());
    };
    fake.route("/early", FakeResponse::text(list({{1, "山河远方"}, {2, "星海来信"}})));
    // The second answer waits at the server until the first one's cards are on show.
    fake.route("/late", FakeResponse::text(list({{7, "山河远方"}, {8, "小城灯火"}})).heldUntil(late));
    for (auto [name, path] : {std::pair{"极速影视", "/early"}, {"蓝光资源", "/late"}}) {
        ApiSource row;
        row.name = QString::fromUtf8(name);
        row.searchurl = fake.url(path) + "?wd=";
        row.detailurl = fake.url("/detail?ids=");
        ASSERT_TRUE(await(ApiSourceStore().insertApiSource(row)));
    }
    ASSERT_TRUE(loadPage());
    // A QPointer turns null when its object is destroyed, which the end of the test waits for.
    QPointer<VideoSearchController> controller = ControllerRegistry::instance().find<VideoSearchController>();
    ASSERT_TRUE(controller);
    controller->setKeywordFromField("山");
    test::clickItem(harness->window(), harness->find("searchButton"));

    ASSERT_TRUE(harness->waitFor("searchResultsList"));
    auto *results = harness->findAs<QQuickItem>("searchResultsList");
    ASSERT_TRUE(results);
    // Also a QPointer: if the list rebuilt its delegates, it would turn null instead of pointing
    // at a dead card.
    QPointer<QQuickItem> card;
    ASSERT_TRUE(test::spinUntil([&] {
        // The single = is meant: the card is stored, and the wait goes on while it is null.
        return (card = delegateFor(results, "searchResultCard", QString("山河远方"), "name"));
    }));
    // Reads the label from the first child of the card's pill. A missing card or pill gives an
    // empty string, so the comparison fails and nothing crashes.
    auto pillText = [&] {
        QSet<QObject *> seen;
        auto *pill = card ? qobject_cast<QQuickItem *>(test::findNamed(card, "lineCountPill", seen)) : nullptr;
        return pill && !pill->childItems().isEmpty() ? pill->childItems().first()->property("text").toString() : QString();
    };
    EXPECT_EQ(pillText(), "1 个线路");
    EXPECT_EQ(results->property("count").toInt(), 2);

    late->store(true);
    // The late answer repeats one title and brings one new one, so the rows go from 2 to 3 and not
    // to 4.
    ASSERT_TRUE(test::spinUntil([&] {
        // Pending deletions are carried out inside the wait. A card that had been replaced would
        // then really be gone, and the check below would see null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return controller->done() == 2 && results->property("count").toInt() == 3;
    }));
    ASSERT_TRUE(card) << "the card on show was made anew";
    EXPECT_TRUE(test::spinUntil([&] { return pillText() == "2 个线路"; })) << pillText().toStdString();

    // leaving: the route's controllers close as navigation closes them
    QPointer<SearchGroupModel> model = controller->groupModel();
    // Taken before the scope closes, so that a higher count later comes from leaving the page.
    const int releases = heapReleaseCount();
    ControllerRegistry::instance().closeScope(RouteId);
    // The results are gone as soon as the scope is closed; the controller and the model may follow
    // through deferred deletion, which the next wait delivers.
    EXPECT_EQ(VideoSearchState::instance().resultCount(), 0);
    EXPECT_TRUE(test::spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !controller && !model;
    }));
    // The heap may be given back some time after the objects are gone, so this is polled too.
    EXPECT_TRUE(test::spinUntil([&] { return heapReleaseCount() > releases; }));
}

// The remark of a title is shown as the answer holds it, a blank one too;
// only a missing one reads "暂无简介".
TEST_F(SearchPageTest, RemarksAsTheAnswerHoldsThem)
{
    // Four remarks: missing, empty, two spaces and a text. The two raw strings join into one JSON
    // document.
    fake.route("/r", FakeResponse::text(R"({"list":[{"vod_id":1,"vod_name":"甲"},{"vod_id":2,"vod_name":"乙","vod_blurb":""},)"
                                        R"({"vod_id":3,"vod_name":"丙","vod_blurb":"  "},{"vod_id":4,"vod_name":"丁","vod_blurb":"完结"}]})"));
    ApiSource row;
    row.name = "极速影视";
    row.searchurl = fake.url("/r") + "?wd=";
    row.detailurl = fake.url("/detail?ids=");
    ASSERT_TRUE(await(ApiSourceStore().insertApiSource(row)));
    ASSERT_TRUE(loadPage());
    auto *controller = ControllerRegistry::instance().find<VideoSearchController>();
    ASSERT_TRUE(controller);
    // Goes straight to the controller, since this test is about the groups and not about the field
    // or the button.
    controller->setKeywordFromField("剧");
    controller->submitSearch();
    ASSERT_TRUE(test::spinUntil([&] { return controller->done() == 1 && controller->groups().size() == 4; }));
    QStringList remarks;
    for (const QVariant &group : controller->groups())
        remarks << group.toMap()["wanjie"].toString();
    // The blank remarks come through untrimmed. The extra parentheses keep the commas of the list
    // from splitting the macro's arguments.
    EXPECT_EQ(remarks, (QStringList{"暂无简介", "", "  ", "完结"}));
}

// A pasted keyword of 32,767 characters with line breaks keeps to its chip:
// one line, elided, inside the history block.
TEST_F(SearchPageTest, ALongPastedKeywordKeepsToItsChip)
{
    QString pasted;
    // Adds whole phrases until the length is reached or passed; truncate() then cuts to exactly
    // 32,767 characters.
    while (pasted.size() < 32767)
        pasted += QStringLiteral("山河远方 the long way\n");
    pasted.truncate(32767);
    const Json list = Json::array({pasted.toStdString(), "繁花"});
    ASSERT_TRUE(await(JsonFileStore::write("searchlishi", QString::fromStdString(list.dump()))));
    ASSERT_TRUE(loadPage());
    ASSERT_TRUE(harness->waitFor("searchHistoryBlock"));
    QQuickItem *chip = nullptr;
    // The chip is found by the complete string, so it still holds the full keyword and just the
    // drawing is shortened.
    ASSERT_TRUE(test::spinUntil([&] { return (chip = delegateFor(harness->window()->contentItem(), "historyChip", pasted)); }));
    QQuickItem *text = nullptr;
    // The text item is recognised by its lineCount property; for a child without one, property()
    // returns an invalid value.
    for (QQuickItem *child : chip->childItems())
        if (child->property("lineCount").isValid())
            text = child;
    ASSERT_TRUE(text);
    // One line in spite of the line breaks in the keyword; `truncated` confirms that the rest was
    // elided.
    EXPECT_EQ(text->property("lineCount").toInt(), 1);
    EXPECT_TRUE(text->property("truncated").toBool());
    // The painted size is compared, since text can be drawn beyond the bounds of its own item.
    EXPECT_LE(text->property("paintedHeight").toReal(), chip->height());
    EXPECT_LE(text->property("paintedWidth").toReal(), chip->width());
    // The chip's own coordinates start at 0, so they are mapped to the scene before its right edge
    // is compared with the window.
    const QRectF onPage = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
    EXPECT_LE(onPage.right(), harness->window()->width());
}
