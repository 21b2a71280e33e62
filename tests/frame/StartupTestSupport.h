#pragma once

// Shared set-up of the start-up tests: a temporary Documents and databases
// folder, an open mydb.sql, the route table, a fast clock, and one loopback
// fake that plays the line files, the configuration service, the portals and
// the error-report endpoint.

#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/SourcesFlag.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/net/ExternalLinkOpener.h"
#include "frame/routes/AppRoutes.h"
#include "frame/splash/StartupChain.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "support/AsyncTest.h"
#include "support/ScopedClockScale.h"
#include "support/TempAppFolders.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSqlQuery>
#include <memory>

namespace yj::test {

// Records the addresses handed to another application; opens nothing.
class StartupLinkOpener : public ExternalLinkOpener {
public:
    bool canOpen(const QUrl &url) const override { return url.scheme() == "http" || url.scheme() == "https"; }
    QCoro::Task<bool> open(const QUrl &url) override
    {
        opened.append(url.toString());
        co_return true;
    }
    QStringList opened;
};

class StartupFixture : public ::testing::Test {
public:
    // A configuration answer with every required member.
    static nlohmann::ordered_json configJson(const QString &version = "3.1.0", const char *open = "false")
    {
        return {
            {"sharetxt", {{"playshare", "一起看"}, {"myshare", "邀请你"}}},
            {"gonggao", {{"text", "公告正文"}, {"title", "公告"}, {"open", true}}},
            {"dingding", {{"dyurl", "http://127.0.0.1:9/public.json"}, {"rsaurl", "http://a/1.txt|http://b/2.txt"}}},
            {"update", {{"open", open}, {"banbenhao", version.toStdString()}, {"text", "修复若干问题"},
                        {"url", "https://example.com/app"}, {"url1", "https://example.com/app1"}}},
        };
    }
    static QByteArray parseListBody()
    {
        return R"([{"name":"线路A","parse":"http://p1/?url=","parse2":"http://p1b/?url="},)"
               R"({"name":"线路B","parse":"http://p2/?url=","parse2":""}])";
    }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::LineFileMain, fake.url("/line1.txt"));
        s.setValue(settings_keys::LineFileBackup, fake.url("/line2.txt"));
        s.setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        s.setValue(settings_keys::ProbePortalFirst, fake.url("/portal1"));
        s.setValue(settings_keys::ProbePortalSecond, fake.url("/portal2"));
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        fake.route("/portal1", FakeResponse::html("<html></html>"));
        fake.route("/line1.txt", FakeResponse::text(fake.url("/").toUtf8()));
        fake.route("/line2.txt", FakeResponse::text(fake.url("/").toUtf8()));
        // The configuration service: one answer per "id".
        fake.route("/api.php", [this](const RecordedRequest &r) {
            const QString id = r.query("id");
            return answers.contains(id) ? answers.value(id) : FakeResponse::status(404);
        });
        answers.insert("pingguo", FakeResponse::text(QByteArray::fromStdString(configJson().dump())));
        answers.insert("jiexinew", FakeResponse::text(parseListBody()));

        SourcesFlag::instance().set(false);
        ConfigGlobals::instance().reset();
        StartupChain::instance().reset();
        ExternalLinkOpener::setCurrent(&links);
        AppRoutes::install(Navigator::instance());
        ASSERT_TRUE(tmp.openVideoDatabase());
    }

    void TearDown() override
    {
        // Close any dialog still open, so no chain waits on it.
        for (const auto &d : DialogService::instance().history())
            if (DialogService::instance().isOpen(d.id))
                DialogService::instance().answer(d.id, QString());
        DialogService::instance().clearHistory();
        StartupChain::instance().reset();
        Navigator::instance().reset();
        ControllerRegistry::instance().closeAll();
        // Let pending route and dialog work settle before the database goes.
        spinUntil([] { return false; }, 20);
        ExternalLinkOpener::setCurrent(nullptr);
        SourcesFlag::instance().set(false);
        ConfigGlobals::instance().reset();
        FrameSettings::instance().resetToDefaults();
    }

    // Opens the route and registers a controller in its scope, as its page does.
    template <typename T>
    T *openRoute(const QString &route)
    {
        const int id = Navigator::instance().replaceAll(route);
        return ControllerRegistry::instance().put<T>(new T, ControllerScope(id));
    }

    static void insertRow(QLatin1StringView table, const nlohmann::ordered_json &row)
    {
        ASSERT_TRUE(VideoTableAccess(table).insert(row).has_value());
    }
    static VideoTableAccess::Rows rows(QLatin1StringView table)
    {
        return VideoTableAccess(table).loadAll().value_or(VideoTableAccess::Rows{});
    }
    static std::optional<QString> stored(const QString &key) { return await(readStoreValue(key)); }
    static void store(const QString &key, const QString &text) { ASSERT_TRUE(await(writeStoreValue(key, text))); }

    ScopedClockScale fast{0.01};
    TempAppFolders tmp;
    LoopbackFake fake;
    QHash<QString, FakeResponse> answers;
    StartupLinkOpener links;
};

} // namespace yj::test
