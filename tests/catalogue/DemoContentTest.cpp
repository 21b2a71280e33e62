// The demo site's real content (scripts/demo) served in-process on an
// ephemeral port and read by the application's own code: the public
// subscription's sources are searched by the search engine, every hit's
// detail is split into lines, every episode is resolved as the player does
// (directly, or through the parse interface of its line) and the media it
// reaches is served; the failing title fails on every line.

#include "QuietController.h"
#include "AsyncTest.h"
#include "TempAppFolders.h"
#include "catalogue/detail/DetailRequests.h"
#include "catalogue/discover/DiscoverController.h"
#include "catalogue/home/HomeBannerController.h"
#include "catalogue/home/HomeController.h"
#include "catalogue/search/VideoSearchController.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/welfare/WelfareController.h"
#include "platform/controllers/ControllerRegistry.h"
#include "catalogue/search/VideoSearchState.h"
#include "catalogue/web/WebDetailParser.h"
#include "demo/DemoSite.h"
#include "frame/core/FrameSettings.h"
#include "frame/net/HttpClient.h"
#include "playback/resolve/PlayUrlRules.h"
#include "sources/store/SubscriptionStore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace yj;
using yj::test::await;
using Json = nlohmann::ordered_json;

namespace {

// Runs the application's search, detail, parse and tab code over real HTTP against a site
// listening inside the test process. A test gets its own site, database folder and search
// controller, while the generated clips are shared by the suite. Hits from search() go to
// loadLines(), and each resulting episode goes through resolve() to a media address that the test
// then fetches. Keyword, results, settings and controllers live in process-wide singletons, so
// whatever a test puts there has to be cleared before the next one runs.
const QString JsonSource = QStringLiteral("演示影视(JSON)");
const QString WebSource = QStringLiteral("演示站点");

// A missing key and a value that is not a string both give an empty text, so callers can read
// optional fields without checking first.
QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

HttpResult fetch(const QString &url) { return await(HttpClient::send(HttpRequest::get(url, 5))); }

class DemoContentTest : public ::testing::Test {
protected:
    // make-media.sh runs once for the suite; without ffmpeg the media checks skip.
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            return;
        // Created only once ffmpeg is found, so a null s_media later means that no clips were
        // attempted.
        s_media = std::make_unique<QTemporaryDir>();
        QProcess make;
        make.start(QStringLiteral("bash"), {QStringLiteral(YJ_DEMO_DIR "/make-media.sh"), s_media->path()});
        // The order matters: the exit status and code mean something only after the process has
        // finished, and the code only after a normal exit. The script gets 120000 ms, two minutes.
        s_mediaReady = make.waitForFinished(120000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
        if (!s_mediaReady)
            ADD_FAILURE() << "make-media.sh failed: " << make.readAllStandardError().toStdString();
    }
    // Destroying the QTemporaryDir deletes the clips. As a static it would otherwise live until
    // the program exits.
    static void TearDownTestSuite() { s_media.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_folders.openVideoDatabase());
        // Port 0 lets the system pick a free port, so addresses must be built from base() and
        // never written out. Without clips the media path is empty and the site serves the
        // remaining content.
        m_site = std::make_unique<demo::DemoSite>(
            demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR), s_media ? s_media->path() : QString()), 0);
        ASSERT_TRUE(m_site->isListening());
        // Error reports are sent to the site itself, so they stay in the process and a test can
        // count them through requestsTo().
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, m_site->base() + "/error.php");
        // The search state outlives a test, so hits left by an earlier one would otherwise be
        // mixed into the first search here.
        VideoSearchState::instance().clearResults();
        m_search = std::make_unique<VideoSearchController>();
    }
    void TearDown() override
    {
        // The controller goes first, while the state and settings it works with are still as the
        // test left them. The settings are reset last so that no address of this test's site stays
        // behind.
        m_search.reset();
        VideoSearchState::instance().clearResults();
        FrameSettings::instance().resetToDefaults();
    }

    void requireMedia()
    {
        if (!s_mediaReady)
            FAIL() << "the demo's clips could not be generated (is ffmpeg installed?)";
    }

    // One search run over the public subscription, to its end.
    std::vector<Json> search(const QString &keyword)
    {
        // A test may search several keywords. The subscription is inserted for the first one only,
        // and the flag starts false again in each test because gtest builds a new fixture object.
        if (!m_subscribed) {
            const Subscription row{QStringLiteral("公共订阅"), m_site->base() + "/dy/dynew.json", "demo@example.com"};
            EXPECT_TRUE(await(SubscriptionStore().insertSubscription(row)));
            m_subscribed = true;
        }
        // The keyword is not an argument of the run: it travels through the shared state, so it
        // must be set before runVideoSearch().
        VideoSearchState::instance().setSearchKeyword(keyword);
        await(m_search->runVideoSearch());
        // The awaited run may return before its sources have answered, so the counters decide the
        // end. Asking for a total above 0 keeps 0 of 0 from counting as finished.
        EXPECT_TRUE(test::spinUntil([&] { return m_search->total() > 0 && m_search->done() >= m_search->total(); },
                                    10000));
        return VideoSearchState::instance().searchResults();
    }

    // The hit's detail split into lines, by the web rules it carries or as a CMS detail.
    static PlaybackLines loadLines(const Json &hit)
    {
        const QString url = textOf(hit, "detailurl");
        const QString ua = textOf(hit, "detailua");
        // The presence of the key makes the choice, not its value: a hit with an empty detaillist
        // is still read by web rules.
        if (hit.contains("detaillist")) {
            const WebDetailRules rules{textOf(hit, "searchUrl"), textOf(hit, "detaillist"), textOf(hit, "detailxl"),
                                       textOf(hit, "detailjs"), textOf(hit, "detailjsurl")};
            return await(parseWebSourceDetail(url, ua, rules));
        }
        return await(parseProvideVodDetail(url, ua));
    }

    // The parse interfaces of a line code, as the start-up chain loads them.
    QStringList parseInterfaces(const QString &code)
    {
        // The list is fetched again on each call, so resolving many episodes asks for it many
        // times and no state is kept between them.
        const auto answer = fetch(m_site->base() + "/api.php?id=jiexinew");
        EXPECT_TRUE(answer.ok());
        // With exceptions turned off, malformed text parses to a discarded value. That is not an
        // array, so the loop below runs over an empty one and the result is an empty list.
        const Json list = answer.ok() ? Json::parse(answer.reply->text.toStdString(), nullptr, false) : Json();
        QStringList out;
        for (const Json &entry : list.is_array() ? list : Json::array())
            if (textOf(entry, "name") == code)
                out << textOf(entry, "parse") << textOf(entry, "parse2");
        return out;
    }

    struct Resolution {
        // Empty when neither the address itself nor a parse interface gave something playable.
        std::optional<QString> media;
        bool parsed = false; // through a parse interface
    };

    // What the player would play for an episode: its address when it is a
    // media address, else the first parse interface's answer that holds one.
    Resolution resolve(const QString &lineCode, const EpisodeLink &episode)
    {
        // The address is returned without being requested, so a dead clip still resolves. Only a
        // later fetch shows that it is gone.
        if (isDirectMediaAddress(episode.url))
            return {episode.url, false};
        // Tried in list order, parse before parse2. A failed request or an answer without a
        // playable address just moves on to the next one.
        for (const QString &parse : parseInterfaces(lineCode)) {
            const auto answer = fetch(parseRequestUrl(parse, episode.url, QStringLiteral("demo-signing")));
            if (answer.ok())
                if (auto media = playableUrlFromParseAnswer(*answer.reply))
                    return {media, true};
        }
        return {};
    }

    // Static because the suite set-up fills them once, before any fixture object exists.
    static inline std::unique_ptr<QTemporaryDir> s_media;
    static inline bool s_mediaReady = false;

    // Members are destroyed in reverse order, so the folders outlast the site and the controller
    // that are declared after them.
    test::TempAppFolders m_folders;
    std::unique_ptr<demo::DemoSite> m_site;
    std::unique_ptr<VideoSearchController> m_search;
    bool m_subscribed = false;
};

} // namespace

// Hits are collected as "source/title" in a set, so neither their order nor a repeated hit affects
// the comparison, but a missing or an extra one does. The keyword 星海 finds 星海来信, so part of a
// title is enough.
TEST_F(DemoContentTest, PublicSubscriptionSearchFindsTheSampleTitlesInEverySourceKind)
{
    const auto doc = fetch(m_site->base() + "/dy/dynew.json");
    ASSERT_TRUE(doc.ok() && doc.reply->isJson);
    EXPECT_EQ(doc.reply->json["apiyuan"].size(), 3u);
    EXPECT_EQ(doc.reply->json["zhanyuan"].size(), 1u);

    using Hits = QSet<QString>; // "source/title"
    const std::vector<std::pair<QString, Hits>> cases = {
        {"山河远方", {JsonSource + "/山河远方", WebSource + "/山河远方"}},
        {"星海", {JsonSource + "/星海来信", WebSource + "/星海来信"}},
        // The XML source answers in the CMS XML form: the search gives no hits for it.
        {"夏日海风", {}},
        {"雪线之上", {WebSource + "/雪线之上"}},
        {"演示失败", {JsonSource + "/演示失败"}},
        {"没有这部片", {}},
    };
    for (const auto &[keyword, expected] : cases) {
        // Filled anew for each keyword. As the comparison is exact, hits left over from the
        // previous keyword would fail it.
        Hits got;
        for (const Json &hit : search(keyword))
            got << textOf(hit, "xianlu") + "/" + textOf(hit, "name");
        EXPECT_EQ(got, expected) << keyword.toStdString();
    }
    EXPECT_TRUE(m_site->fake().requestsTo("/error.php").isEmpty()); // no request of the run failed
}

// Follows each hit all the way to served media: search, detail, line, episode, resolved address,
// fetch. The assertions are fatal because each step uses the result of the one before.
TEST_F(DemoContentTest, EverySampleHitLoadsLinesWhoseEpisodesPlay)
{
    requireMedia();
    int parsedEpisodes = 0;
    QSet<QString> mediaTypes;
    for (const QString keyword : {"山河远方", "星海来信", "小城灯火", "雪线之上"}) {
        const auto hits = search(keyword);
        ASSERT_FALSE(hits.empty()) << keyword.toStdString();
        for (const Json &hit : hits) {
            // Names the source and title in failure messages, since the same title can come from
            // several sources.
            const std::string where = (textOf(hit, "xianlu") + "/" + keyword).toStdString();
            const PlaybackLines lines = loadLines(hit);
            ASSERT_FALSE(lines.isEmpty()) << where;
            for (const PlaybackLine &line : lines) {
                ASSERT_FALSE(line.playurl.isEmpty()) << where;
                for (const EpisodeLink &episode : line.playurl) {
                    // The line's name doubles as the code under which its parse interfaces are
                    // listed.
                    const Resolution r = resolve(line.xlname, episode);
                    ASSERT_TRUE(r.media) << where << " " << episode.url.toStdString();
                    // The bool adds 1 or 0, so this counts the episodes that needed a parse
                    // interface.
                    parsedEpisodes += r.parsed;
                    const auto media = fetch(*r.media);
                    ASSERT_TRUE(media.ok()) << r.media->toStdString();
                    mediaTypes << QString::fromUtf8(media.reply->header("Content-Type"));
                }
            }
        }
    }
    EXPECT_GT(parsedEpisodes, 0); // the web source's "演示解析" line goes through the parse interface
    // Equality works both ways: MP4 clips and HLS playlists must each have been reached, and no
    // episode may lead to another type such as an HTML page.
    EXPECT_EQ(mediaTypes, QSet<QString>({"video/mp4", "application/vnd.apple.mpegurl"}));

    // A playlist's segments are there too.
    const auto playlist = fetch(m_site->base() + "/media/hls/1/index.m3u8");
    ASSERT_TRUE(playlist.ok());
    // Tag lines of the playlist do not end in .ts and are skipped. Segment names are relative, so
    // they are joined to the playlist's own folder.
    for (const QString &line : playlist.reply->text.split('\n'))
        if (line.endsWith(".ts")) {
            const auto segment = fetch(m_site->base() + "/media/hls/1/" + line);
            ASSERT_TRUE(segment.ok()) << line.toStdString();
            EXPECT_EQ(segment.reply->header("Content-Type"), "video/mp2t");
        }
}

// The title has to load its lines normally and fail only at playback. Direct addresses fail when
// fetched, the others when no parse interface gives an address.
TEST_F(DemoContentTest, TheFailingTitleFailsOnEveryLine)
{
    const auto hits = search("演示失败");
    ASSERT_EQ(hits.size(), 1u);
    const PlaybackLines lines = loadLines(hits.front());
    ASSERT_EQ(lines.size(), 2);
    for (const PlaybackLine &line : lines) {
        for (const EpisodeLink &episode : line.playurl) {
            const Resolution r = resolve(line.xlname, episode);
            if (isDirectMediaAddress(episode.url)) {
                const auto media = fetch(*r.media); // a dead clip
                ASSERT_FALSE(media.ok());
                // A failure that carries no HTTP status becomes 0 here, so a refused connection or
                // a timeout cannot pass for the expected 404.
                EXPECT_EQ(media.failure->status.value_or(0), 404);
            } else {
                EXPECT_EQ(parseInterfaces(line.xlname).size(), 2); // both were asked
                EXPECT_FALSE(r.media) << "the parse interface answers without a url";
            }
        }
    }
}

TEST_F(DemoContentTest, ParseInterfaceResolvesOnlyPagesOfTheSiteThatHoldAVideo)
{
    const QString base = m_site->base();
    const struct {
        QString page;
        // Empty means that the interface answers but its answer holds no playable address.
        std::optional<QString> media;
    } cases[] = {
        {base + "/web/play/302-1.html", base + "/media/mp4/2.mp4"},
        {base + "/web/play/gone.html", std::nullopt},        // no <video>
        {base + "/web/play/none.html", std::nullopt},        // missing page
        {base + "/web/play/../../site/index.html", std::nullopt},
        {"http://example.com/web/play/302-1.html", std::nullopt}, // another host is never fetched
        // the long title's pages, answered without a file
        {base + "/web/play/long-35.html", base + "/media/hls/2/index.m3u8"},
        {base + "/web/play/short-3.html", base + "/media/mp4/portrait.mp4"},
        {base + "/web/play/short-4.html", base + "/media/mp4/2.mp4"},
        {base + "/web/play/long-100.html", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto answer = fetch(parseRequestUrl(base + "/parse/?url=", c.page, QStringLiteral("k")));
        // The request has to succeed even for pages that cannot be resolved: the refusal is in the
        // body of the answer, not in its HTTP status.
        ASSERT_TRUE(answer.ok()) << c.page.toStdString();
        EXPECT_EQ(playableUrlFromParseAnswer(*answer.reply), c.media) << c.page.toStdString();
    }
}

TEST_F(DemoContentTest, CmsAnswersListsFiltersAndPagesInBothForms)
{
    // Ends with the question mark so that each check only appends its query.
    const QString json = m_site->base() + "/cms/json/api.php/provide/vod/?";
    const auto names = [](const Json &answer) {
        QStringList out;
        for (const Json &item : answer["list"])
            out << textOf(item, "vod_name");
        return out;
    };
    const auto get = [](const QString &url) {
        const auto r = fetch(url);
        // The answer must not be marked as JSON, which is why the text is parsed here instead of
        // taking the reply's json.
        EXPECT_TRUE(r.ok() && !r.reply->isJson) << url.toStdString(); // JSON sent as text
        return r.ok() ? Json::parse(r.reply->text.toStdString(), nullptr, false) : Json::object();
    };

    const Json list = get(json + "ac=list");
    EXPECT_EQ(list["class"].size(), 2u);
    EXPECT_FALSE(list["list"][0].contains("vod_play_url")); // the list form is brief
    // These comparisons are between lists, so the order of the titles is checked along with the
    // filter.
    EXPECT_EQ(names(get(json + "ac=detail&t=1")), QStringList({"星海来信", "演示失败"}));
    EXPECT_EQ(names(get(json + "ac=detail&ids=103,101")), QStringList({"山河远方", "小城灯火"}));
    EXPECT_EQ(names(get(json + "ac=detail&wd=SHANHE")), QStringList({"山河远方"})); // by its pinyin too
    // A page past the end is an ordinary answer with an empty list, not an error.
    EXPECT_TRUE(names(get(json + "ac=detail&pg=2")).isEmpty());

    const auto xml = fetch(m_site->base() + "/cms/xml/api.php/provide/vod/at/xml/?ac=list");
    ASSERT_TRUE(xml.ok());
    EXPECT_EQ(xml.reply->text.count("<class>"), 2); // one block per category
    EXPECT_EQ(xml.reply->text.count("<video>"), 2);

    // An unknown source, extra text after the endpoint, and a source name that decodes to ../web
    // must all give 404 and never content.
    for (const char *path : {"/cms/nope/api.php/provide/vod/", "/cms/json/api.php/provide/vod/extra", "/cms/..%2Fweb/api.php/provide/vod/"}) {
        const auto r = fetch(m_site->base() + path);
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_EQ(r.failure->status.value_or(0), 404) << path;
    }
}

TEST_F(DemoContentTest, MediaFilesExistAndServeByteRanges)
{
    requireMedia();
    const QDir media(s_media->filePath("media"));
    for (const char *file : {"hls/1/index.m3u8", "hls/2/index.m3u8", "hls/3/index.m3u8", "mp4/1.mp4", "mp4/2.mp4",
                             "mp4/3.mp4", "mp4/portrait.mp4", "covers/shanhe.png", "covers/shibai.png", "covers/changye.png"})
        EXPECT_GT(QFileInfo(media.filePath(file)).size(), 0) << file;

    // Read from disk so that the total in Content-Range is checked against the real file and not a
    // fixed number.
    const qint64 size = QFileInfo(media.filePath("mp4/1.mp4")).size();
    const QString url = m_site->base() + "/media/mp4/1.mp4";
    // Both ends of a byte range are included: 10 to 19 is 19 - 10 + 1 = 10 bytes.
    const auto part = await(HttpClient::send(HttpRequest::get(url, 5).withHeader("Range", "bytes=10-19")));
    ASSERT_TRUE(part.ok());
    EXPECT_EQ(part.reply->status, 206);
    EXPECT_EQ(part.reply->raw.size(), 10);
    EXPECT_EQ(part.reply->header("Content-Range"), "bytes 10-19/" + QByteArray::number(size));
    // The start lies beyond the end of the clip, which HTTP answers with 416. This holds while the
    // clip is smaller than 99999999 bytes.
    const auto past = await(HttpClient::send(HttpRequest::get(url, 5).withHeader("Range", "bytes=99999999-")));
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.failure->status.value_or(0), 416);
}

// The three tabs fill from the demo: banner and hot lists, the welfare list
// (the expired entry dropped) and a discover source with a second page.
TEST_F(DemoContentTest, HomeWelfareAndDiscoverFillFromTheDemo)
{
    // Both addresses must be set before the first load. The service base ends with a slash, the
    // rating site's does not.
    ConfigGlobals::instance().setServiceBaseUrl(m_site->base() + "/");
    FrameSettings::instance().setValue(settings_keys::RatingSiteUrl, m_site->base());
    auto *banner = ControllerRegistry::instance().put<HomeBannerController>(new test::Quiet<HomeBannerController>);
    auto *home = ControllerRegistry::instance().put<HomeController>(new test::Quiet<HomeController>);
    await(banner->loadBanner());
    EXPECT_EQ(banner->banners().size(), 3u);
    EXPECT_EQ(home->shortcuts().size(), 4u);
    await(home->loadHotLists());
    EXPECT_EQ(home->hotList(HomeController::Dramas).size(), 6u);
    EXPECT_EQ(home->hotList(HomeController::Varieties).size(), 6u);
    EXPECT_EQ(home->homeList().size(), 2u);

    WelfareController welfare;
    await(welfare.loadWelfareItems());
    EXPECT_EQ(welfare.listState(), "loaded");
    EXPECT_EQ(welfare.items().size(), 2u);

    // This test does not go through search(), so it inserts the subscription itself.
    const Subscription row{QStringLiteral("公共订阅"), m_site->base() + "/dy/dynew.json", "demo@example.com"};
    ASSERT_TRUE(await(SubscriptionStore().insertSubscription(row)));
    // the home tab merges the sources and stores them for the discover tab
    await(home->loadHomeSources());
    auto *discover = ControllerRegistry::instance().put<DiscoverController>(new test::Quiet<DiscoverController>);
    await(discover->loadDiscoverSources());
    ASSERT_FALSE(discover->sources().empty());
    EXPECT_EQ(discover->selectedSource()["name"], "演示片库");
    // The first page brings 20 videos. The next load appends one more instead of replacing them:
    // 20 + 1 = 21, on page 2.
    EXPECT_EQ(discover->videoList().count(), 20);
    EXPECT_EQ(discover->subCategories().size(), 1);
    await(discover->loadDiscoverVideos(true));
    EXPECT_EQ(discover->videoList().count(), 21);
    EXPECT_EQ(discover->page(), 2);
    // Opening an item returns the route and its arguments, so the address can be checked without
    // showing a page.
    const QVariantMap kan = discover->openDiscoverItem(0);
    EXPECT_EQ(kan["route"], "/kan");
    EXPECT_TRUE(kan["args"].toMap()["detailurl"].toString().endsWith("/cms/ku/api.php/provide/vod/?ac=detail&ids=500"));
    // The fixture's TearDown does not touch the registry or the service address, so the test
    // cleans up both, with the controllers gone before the address is reset.
    ControllerRegistry::instance().closeAll();
    ConfigGlobals::instance().reset();
}
