#pragma once

// A viewing against loopback fakes: a fresh mydb.sql and Documents folder, a
// LoopbackFake that serves the detail of a video (provide API) and the parse
// interfaces, the scripted player factory, recorded system UI and toasts.
//
//     auto *session = openVideo("剧", {{"A", {page("a1"), page("a2")}}, {"B", {page("b1")}}});
//     addParseRow("A", fake.url("/jxA/?url="), "");
//     ...

#include "AsyncTest.h"
#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoDatabaseThread.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/SystemUi.h"
#include "platform/overlays/ToastService.h"
#include "playback/PlaySessionController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/controllers/ParseController.h"
#include "playback/controllers/PlayerController.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/CastState.h"
#include "playback/state/PlayerGlobals.h"
#include "sources/store/RemoteParseInterfaceStore.h"
#include "sources/store/UserParseInterfaceStore.h"

#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace yj::test {

struct LineSpec {
    QString name;
    QStringList urls; // episode i is named "第<i+1>集"
};

class PlaybackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::DocumentsDir, m_dir.path() + "/Documents");
        s.setValue(settings_keys::DatabasesDir, m_dir.path() + "/databases");
        ASSERT_TRUE(await(VideoDatabase::open()));
        fake.route("/error.php", FakeResponse::text("ok"));
        s.setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        ui = std::make_shared<RecordingSystemUi>();
        SystemUi::setCurrent(ui);
        ConfigGlobals::instance().setUserAgentRules({});
        CastState::instance().setIsCasting(false);
        CastState::instance().setCastDevice({});
        CastState::instance().setCastDeviceName(QString::fromUtf8(CastState::NoDevice));
        ToastService::instance().clearHistory();
    }

    void TearDown() override
    {
        ControllerRegistry::instance().closeAll();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing the controllers saves the watch record on the database
        // thread: let each of its steps finish and its continuation run, so
        // that no save is left suspended when the test's process ends.
        for (int step = 0; step < 4; ++step) {
            QtConcurrent::run(&videoDatabasePool(), [] {}).waitForFinished();
            QCoreApplication::processEvents();
        }
        await(VideoDatabase::close());
        SystemUi::setCurrent(nullptr);
        ConfigGlobals::instance().setUserAgentRules({});
        CastState::instance().setIsCasting(false);
        FrameSettings::instance().resetToDefaults();
    }

    // An episode page on the fake (resolved through parse interfaces).
    QString page(const QString &id) const { return fake.url("/play/" + id + ".html"); }
    // A media address on the fake (played directly).
    QString media(const QString &id) const { return fake.url("/media/" + id + ".m3u8"); }

    static QByteArray provideAnswer(const QList<LineSpec> &lines)
    {
        QStringList names, groups;
        for (const auto &line : lines) {
            names << line.name;
            QStringList eps;
            for (qsizetype i = 0; i < line.urls.size(); ++i)
                eps << QStringLiteral("第%1集$").arg(i + 1) + line.urls.at(i);
            groups << eps.join('#');
        }
        const nlohmann::ordered_json answer = {
            {"list", {{{"vod_play_from", names.join("$$$").toStdString()}, {"vod_play_url", groups.join("$$$").toStdString()}}}}};
        return QByteArray::fromStdString(answer.dump());
    }

    QVariantMap videoArgs(const QString &name) const
    {
        return {{"name", name}, {"imgurl", ""}, {"laiyuan", "源"}, {"detailurl", fake.url("/api.php/provide/vod/")},
                {"detailua", "UA"}};
    }

    // Registers the session of a "/kan" page for the video; its start loads
    // the detail and plays the resumed episode.
    PlaySessionController *openVideo(const QString &name, const QList<LineSpec> &lines,
                                     ControllerScope scope = ProcessScope)
    {
        fake.route("/api.php/provide/vod/", FakeResponse::html(provideAnswer(lines)));
        auto *session = new PlaySessionController;
        session->setRouteArguments(videoArgs(name));
        session = ControllerRegistry::instance().put(session, scope);
        spinUntil([] { return !PlayerGlobals::instance().currentPlayUrl.isEmpty(); });
        return session;
    }

    void addParseRow(const QString &code, const QString &main, const QString &backup, bool user = false)
    {
        const ParseInterface row{code, main, backup};
        if (user)
            ASSERT_TRUE(await(UserParseInterfaceStore().insertUserParseInterface(row)).has_value());
        else
            ASSERT_TRUE(await(RemoteParseInterfaceStore().insertRemoteParseInterface(row)).has_value());
    }

    // How many players were made for this address (replaced ones included).
    int madeFor(const QString &url) const
    {
        int n = 0;
        for (const auto &s : fakes.sources())
            n += s.url == url;
        return n;
    }
    // The players for this address that still exist.
    QList<FakeVideoPlayer *> playersFor(const QString &url) const
    {
        QList<FakeVideoPlayer *> out;
        for (const auto &p : fakes.players())
            if (p && p->source().url == url)
                out << p.data();
        return out;
    }
    // Waits until the count-th player for the address was made; that one.
    FakeVideoPlayer *waitForPlayer(const QString &url, int count = 1) const
    {
        if (!spinUntil([&] { return madeFor(url) >= count; }))
            return nullptr;
        int n = 0;
        const auto players = fakes.players();
        for (qsizetype i = 0; i < players.size(); ++i) {
            if (fakes.sources().at(i).url == url && ++n == count)
                return players.at(i).data();
        }
        return nullptr;
    }
    bool waitForPlaying(FakeVideoPlayer *p) const
    {
        return p && spinUntil([p] { return p->value().isInitialized && p->count("play") > 0; });
    }

    static QStringList toasts() { return ToastService::instance().history(); }
    static PlayerGlobals &globals() { return PlayerGlobals::instance(); }
    // The detail panel's controller, as its page registers it.
    static DetailPanelController *detailPanelController()
    {
        return static_cast<DetailPanelController *>(
            ControllerRegistry::instance().ensure(QStringLiteral("DetailPanelController")));
    }
    // A tap on episode `index` of the detail panel's strip.
    static void tapEpisodeInStrip(int index)
    {
        const auto &episodes = PlayerGlobals::instance().episodes();
        ASSERT_LT(index, episodes.size());
        detailPanelController()->pickEpisode(episodes.at(index).name, index, false);
    }

    static PlayerController *playerController()
    {
        return ControllerRegistry::instance().find<PlayerController>();
    }
    static ParseController *parseController() { return ControllerRegistry::instance().find<ParseController>(); }

    QTemporaryDir m_dir;
    LoopbackFake fake;
    FakeVideoPlayerFactory fakes;
    std::shared_ptr<RecordingSystemUi> ui;
};

} // namespace yj::test
