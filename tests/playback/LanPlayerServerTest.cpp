// The LAN web player on 127.0.0.1: every request gets the page built from the
// play state, except the four player files of the fixed table; names and the
// address cannot add markup or script; the port taken is only logged; and
// pickLanAddress over a scripted interface list.
#include "AsyncTest.h"
#include "LogCapture.h"
#include "frame/core/FrameSettings.h"
#include "frame/net/HttpClient.h"
#include "playback/cast/CastSettings.h"
#include "playback/cast/LanPlayerServer.h"
#include "playback/state/PlayerGlobals.h"
#include "VideoPlayerTestMedia.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

class LanPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &s = FrameSettings::instance();
        // These settings go in before start(). Port 0 lets the system choose a free port, so a
        // test never depends on a fixed one; base() asks the running server for the real number.
        s.setValue(cast_settings::LanBindAddress, "127.0.0.1");
        s.setValue(cast_settings::LanPort, 0);
        // Stand-in player files, so the table is checked byte for byte.
        ASSERT_TRUE(assets.isValid());
        for (const auto &a : LanPlayerServer::assetTable()) {
            const QString path = assets.filePath(a.file);
            // QFile::open does not create missing folders, and a.file may contain some.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("/* " + a.path + " */");
        }
        s.setValue("cast/lanAssetsDir", assets.path());
        // A fatal failure here makes gtest skip the test body but still run TearDown, so the
        // globals are put back even if the start fails.
        setPlay("剧名", "第1集", "线路一", "http://cdn.test/v/index.m3u8");
        ASSERT_TRUE(LanPlayerServer::start());
        ASSERT_TRUE(LanPlayerServer::running());
    }
    void TearDown() override
    {
        // The server stops first, so it is not running while the state it builds pages from is
        // reset.
        LanPlayerServer::shutdown();
        FrameSettings::instance().resetToDefaults();
        PlayerGlobals::instance().resetForViewing();
        PlayerGlobals::instance().currentPlayUrl.clear();
    }
    // Writes only the globals and leaves the server alone. Tests call it again after the start and
    // expect the next fetch to show the new values, so the page must be built from the state at
    // request time.
    static void setPlay(const QString &video, const QString &episode, const QString &source, const QString &url)
    {
        auto &g = PlayerGlobals::instance();
        g.setVideoName(video);
        g.setEpisodeName(episode);
        g.setSourceName(source);
        g.currentPlayUrl = url;
    }
    // Reads the port on every call and dereferences running(), so this and fetch() may be used
    // only while a server runs.
    static QString base() { return QStringLiteral("http://127.0.0.1:%1").arg(LanPlayerServer::running()->port()); }
    // Sends one request to the running server. await() has to keep the event loop turning, because
    // the server answers on that same loop.
    static ReplyData fetch(const QString &pathAndQuery, const QByteArray &method = "GET", const QByteArray &body = {})
    {
        HttpRequest r;
        r.url = base() + pathAndQuery;
        r.method = method;
        r.body = body;
        r.connectTimeoutMs = 5000;
        r.receiveTimeoutMs = 5000;
        // Bytes keeps the body as it was sent, so tests can compare it byte for byte with
        // buildPage() or an asset.
        r.responseType = HttpRequest::ResponseType::Bytes;
        const HttpResult result = await(HttpClient::send(r));
        EXPECT_TRUE(result.ok()) << pathAndQuery.toStdString();
        // The check above does not end the test. A failed request yields an empty ReplyData, so
        // the caller's comparisons fail instead of reading an empty optional.
        return result.reply.value_or(ReplyData{});
    }
    // The inline script (the one without src).
    static QString inlineScript(const QString &page)
    {
        // Matches only a tag without attributes, which leaves out the scripts with src. The class
        // [\s\S] spans line breaks, and the lazy match ends at the first closing tag, so an
        // unescaped one inside the address would cut the script short.
        static const QRegularExpression re(QStringLiteral("<script>([\\s\\S]*?)</script>"));
        return re.match(page).captured(1);
    }

    // Removed with the fixture object, which happens after TearDown has stopped the server.
    QTemporaryDir assets;
};

TEST_F(LanPlayer, EveryMethodAndPathGetsThePage)
{
    // The play state does not change during this test, so one page serves as the expected reply
    // for every request.
    const QByteArray page = LanPlayerServer::buildPage();
    // Near misses of the table: wrong file, longer path, other case, added suffix. Together they
    // require an exact, case-sensitive match of the whole path; an encoded climb out of the folder
    // gets the page as well.
    const std::pair<QByteArray, QString> requests[] = {
        {"GET", "/"},
        {"GET", "/favicon.ico"},
        {"POST", "/api/anything"},
        {"GET", "/..%2f..%2fetc%2fpasswd"},
        {"GET", "/lan-player/jquery.min.js"},     // asset-like, not in the table
        {"GET", "/lan-player/hls.min.js/extra"},  // a table path with more after it
        {"GET", "/LAN-PLAYER/HLS.MIN.JS"},
        {"DELETE", "/lan-player/DPlayer.min.js.map"},
    };
    for (const auto &[method, path] : requests) {
        const ReplyData reply = fetch(path, method, method == "POST" ? QByteArray("a=1") : QByteArray());
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        // The header carries no charset; the page names UTF-8 itself in a meta tag.
        EXPECT_EQ(reply.header("Content-Type"), "text/html") << path.toStdString();
        EXPECT_EQ(reply.raw, page) << path.toStdString();
    }
}

TEST_F(LanPlayer, TheFourPlayerFilesComeFromTheTable)
{
    const auto &table = LanPlayerServer::assetTable();
    // Fatal, because table[0] is read further down.
    ASSERT_EQ(table.size(), 4);
    for (const auto &a : table) {
        const ReplyData reply = fetch(QString::fromLatin1(a.path));
        EXPECT_EQ(reply.raw, "/* " + a.path + " */");
        EXPECT_EQ(reply.header("Content-Type"), a.contentType);
    }
    // The style sheet is the first entry. That fits the counts below: one href and three src make
    // up the four entries.
    EXPECT_EQ(table[0].contentType, "text/css");
    // The page loads them in this order, all from this server.
    const QString page = QString::fromUtf8(LanPlayerServer::buildPage());
    qsizetype at = 0;
    for (const auto &a : table) {
        // Each search starts at the previous hit, so a path that stands earlier in the page is not
        // found and gives -1. A repeated path is found at the same place and fails the strict
        // comparison too.
        const qsizetype next = page.indexOf(QString::fromLatin1(a.path), at);
        EXPECT_GT(next, at) << a.path.toStdString();
        at = next;
    }
    // Nothing from another host.
    EXPECT_EQ(page.count("src=\"/lan-player/"), 3);
    EXPECT_EQ(page.count("href=\"/lan-player/"), 1);
    // The totals equal the counts for /lan-player/ above, so no src or href is left that could
    // point elsewhere.
    EXPECT_EQ(page.count("src="), 3);
    EXPECT_EQ(page.count("href="), 1);
}

TEST_F(LanPlayer, InstalledPlayerFilesArePresent)
{
    // The setup script's npm install (scripts/install-deps.sh).
    FrameSettings::instance().setValue("cast/lanAssetsDir", QString());
    // Looks only at the disk and does not ask the server. Every missing file is reported by name,
    // since the expectation does not stop the loop.
    for (const auto &a : LanPlayerServer::assetTable())
        EXPECT_TRUE(QFile::exists(QDir(LanPlayerServer::assetFolder()).filePath(a.file)))
            << a.file.toStdString() << " missing: run scripts/install-deps.sh";
}

TEST_F(LanPlayer, TitleAndHeadingFromThePlayStateWithoutLineFeeds)
{
    // The source name has a line feed in the middle and one at the end. Both are dropped without a
    // space in their place: "线路\n一\n" becomes "线路一".
    setPlay("剧名", "第2集", "线路\n一\n", "http://cdn.test/a.mp4");
    const QString page = QString::fromUtf8(fetch("/").raw);
    EXPECT_TRUE(page.contains("<title>剧名 第2集-线路:线路一</title>"));
    EXPECT_TRUE(page.contains(">当前：剧名 第2集-线路:线路一   注意有些源不支持网页播放器切换后待APP正常后刷新网页即可</h3>"));
    EXPECT_TRUE(page.contains("<html lang=\"en\">"));
    EXPECT_TRUE(page.contains("<meta charset=\"UTF-8\">"));
    EXPECT_TRUE(page.contains("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"));
    EXPECT_TRUE(page.contains("z-index: 9999"));
}

TEST_F(LanPlayer, HostileNamesAndAddressesStayTextAndString)
{
    // Holds the characters that matter in HTML text, a closing script tag and U+2028, and is used
    // for all three names at once.
    const QString hostile = QStringLiteral("<b>&\"'</script><script>alert(1)</script>\u2028x");
    // The address lands in a string of the inline script, so these try what could end it early: a
    // quote, a closing script tag, a backslash, line breaks, the separators U+2028 and U+2029, and
    // an HTML comment opening.
    const QStringList addresses{
        "http://cdn.test/v.m3u8?a=1&b=2",
        "http://cdn.test/\"-alert(1)-\"",
        "http://cdn.test/</script><script>alert(1)</script>",
        QStringLiteral("http://cdn.test/\u2028\u2029\\'\n\r<!--"),
    };
    for (const QString &address : addresses) {
        setPlay(hostile, hostile, hostile, address);
        const QString page = QString::fromUtf8(fetch("/").raw);
        EXPECT_FALSE(page.contains("<b>")) << address.toStdString();
        // Only the inline script opens with a bare tag; the others carry src and are not counted.
        // A second hit would be markup from a name or address.
        EXPECT_EQ(page.count("<script>"), 1) << address.toStdString();
        EXPECT_EQ(page.count("</script>"), 4) << address.toStdString(); // three src scripts and the inline one
        // The names may bring U+2028 into the HTML text. It must not stand raw in the script,
        // where older JavaScript ends a line, and so breaks a string literal, at that character.
        EXPECT_FALSE(page.contains(QChar(0x2028)) && inlineScript(page).contains(QChar(0x2028)));
        // Every character is escaped exactly once; escaping the ampersand last would turn &lt;
        // into &amp;lt;.
        EXPECT_TRUE(page.contains("&lt;b&gt;&amp;&quot;&#39;&lt;/script&gt;"));

        // The inline script, run with a recording stand-in for the player,
        // hands over exactly the address.
        QJSEngine js;
        // The load handler is called at once, since no page ever loads here, and the element
        // carries its id so the container can be checked. There is no alert function, so an
        // injected call would end in an error.
        const QJSValue setup = js.evaluate(
            "var recorded = null;"
            "var window = { addEventListener: function (e, f) { if (e === 'load') f(); } };"
            "var document = { getElementById: function (id) { return { id: id }; } };"
            "function DPlayer(o) { recorded = { url: o.video.url, container: o.container.id }; }");
        ASSERT_FALSE(setup.isError());
        const QJSValue run = js.evaluate(inlineScript(page));
        ASSERT_FALSE(run.isError()) << run.toString().toStdString();
        // The engine has decoded the string's escapes by now, so this compares the round trip. If
        // DPlayer was never called, recorded is still null and the comparison fails.
        EXPECT_EQ(js.globalObject().property("recorded").property("url").toString(), address);
        EXPECT_EQ(js.globalObject().property("recorded").property("container").toString(), "dplayer");
    }
}

TEST_F(LanPlayer, ASecondStartKeepsTheServerAnswering)
{
    LanPlayerServer *first = LanPlayerServer::running();
    // SetUp has already started the server. Another start reports success and keeps the same
    // object, so the port already in use stays valid.
    EXPECT_TRUE(LanPlayerServer::start());
    EXPECT_EQ(LanPlayerServer::running(), first);
    EXPECT_EQ(fetch("/").status, 200);
}

TEST_F(LanPlayer, APortTakenIsLoggedAndNothingElseHappens)
{
    // SetUp's server has to go first: with one running, start() returns true and the taken port
    // would not matter.
    LanPlayerServer::shutdown();
    QTcpServer other;
    // Listens on the same loopback address the server is set to use, and holds the port until the
    // end of the test.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    FrameSettings::instance().setValue(cast_settings::LanPort, other.serverPort());
    LogCapture log;
    EXPECT_FALSE(LanPlayerServer::start());
    // A failed start leaves no half-made server behind. TearDown then calls shutdown() with
    // nothing running.
    EXPECT_EQ(LanPlayerServer::running(), nullptr);
    EXPECT_TRUE(log.mentions("===== 网页播放器启动失败: "));
}

TEST(PickLanAddress, Table)
{
    const QList<LanInterface> home{
        {"eth0", {QHostAddress("10.0.0.5"), QHostAddress("fd00::5")}},
        {"wlan0", {QHostAddress("192.168.1.7"), QHostAddress("192.168.1.8")}},
        {"wlan1", {QHostAddress("192.168.9.9")}},
    };
    {
        LogCapture log;
        EXPECT_EQ(pickLanAddress([&] { return home; }), "192.168.1.7");
        EXPECT_EQ(log.lines(), (QStringList{"== Interface1: eth0 ==", "== Interface2:10.0.0.5----IPv4",
                                            "== Interface2:fd00::5----IPv6", "== Interface1: wlan0 ==",
                                            "== Interface2:192.168.1.7----IPv4"}));
    }
    {
        LogCapture log;
        const QList<LanInterface> office{{"eth0", {QHostAddress("10.1.2.3")}}, {"eth1", {QHostAddress("10.9.8.7")}}};
        // With nothing suitable the function returns a message for the user in place of an
        // address, after walking and logging the whole list.
        EXPECT_EQ(pickLanAddress([&] { return office; }), "请连接WiFi后使用");
        EXPECT_EQ(log.lines(), (QStringList{"== Interface1: eth0 ==", "== Interface2:10.1.2.3----IPv4",
                                            "== Interface1: eth1 ==", "== Interface2:10.9.8.7----IPv4"}));
    }
    EXPECT_EQ(pickLanAddress([] { return QList<LanInterface>{}; }), "请连接WiFi后使用");
}

} // namespace

// ---- in a real browser -------------------------------------------------------------

namespace {

// Headless Chromium with every host but 127.0.0.1 unresolvable; its output
// (the dumped DOM) once the page's scripts ran.
QString runChromium(const QStringList &extra, const QString &url, const QString &profile)
{
    QProcess chromium;
    // Keeps Chromium's own messages on the error channel out of the DOM text returned below.
    chromium.setProcessChannelMode(QProcess::SeparateChannels);
    // The separate profile folder keeps the run apart from a user's browser. The virtual time
    // budget lets the page's scripts and timers run before the output is made.
    QStringList args{"--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--mute-audio", "--user-data-dir=" + profile,
                     "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1", "--virtual-time-budget=8000"};
    if (::geteuid() == 0)
        args << "--no-sandbox"; // Chromium refuses root otherwise
    args << extra << url;
    chromium.start(QStandardPaths::findExecutable("chromium"), args);
    // The server answers on this loop: wait by spinning it, never by blocking.
    spinUntil([&] { return chromium.state() == QProcess::NotRunning; }, 90000);
    // After 90 seconds the process is killed and whatever it wrote so far is returned. A failed
    // launch also ends the wait and gives an empty string, so callers must check the text.
    if (chromium.state() != QProcess::NotRunning) {
        chromium.kill();
        chromium.waitForFinished(5000);
    }
    return QString::fromUtf8(chromium.readAllStandardOutput());
}

} // namespace

TEST(LanPlayerBrowser, ChromiumBuildsThePlayerFromTheLocalFiles)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        FAIL() << "chromium is not installed (scripts/install-deps.sh installs it)";
    const VideoTestMedia &media = videoTestMedia();
    ASSERT_TRUE(media.ok) << media.problem.toStdString();
    LoopbackFake clips;
    serveMedia(clips, media.dir);

    auto &s = FrameSettings::instance();
    s.setValue(cast_settings::LanBindAddress, "127.0.0.1");
    s.setValue(cast_settings::LanPort, 0);
    auto &g = PlayerGlobals::instance();
    g.setVideoName("演示影片");
    g.setEpisodeName("第1集");
    g.setSourceName("演示MP4");
    g.currentPlayUrl = clips.url("/media/clip.mp4");
    ASSERT_TRUE(LanPlayerServer::start());
    const QString page = QStringLiteral("http://127.0.0.1:%1/").arg(LanPlayerServer::running()->port());

    QTemporaryDir profile;
    const QString dom = runChromium({"--dump-dom"}, page, profile.path());
    // The player script creates this markup at run time, so finding it shows that the script was
    // loaded and ran.
    EXPECT_TRUE(dom.contains("class=\"dplayer-video-wrap\"")) << dom.left(3000).toStdString();
    EXPECT_TRUE(dom.contains("<video class=\"dplayer-video")) << dom.left(3000).toStdString();
    EXPECT_TRUE(dom.contains(g.currentPlayUrl)) << "the video element plays the current address";

    const QString shots = qEnvironmentVariable("YJ_SCREENSHOT_DIR", QStringLiteral("screenshots"));
    QDir().mkpath(shots);
    const QString png = QDir(shots).absoluteFilePath("lan-page-chromium.png");
    // A picture from an earlier run would satisfy the check below, so it is removed first.
    QFile::remove(png);
    // Chromium is started again for the picture. Its text output is not needed; the file is the
    // result.
    runChromium({"--screenshot=" + png, "--window-size=1280,720"}, page, profile.path());
    EXPECT_TRUE(QFile::exists(png));

    LanPlayerServer::shutdown();
    FrameSettings::instance().resetToDefaults();
    g.resetForViewing();
    g.currentPlayUrl.clear();
}
