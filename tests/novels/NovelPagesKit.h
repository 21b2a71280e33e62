#pragma once

// The novel pages' tests: a fresh yuedu.db, the fake book site with its three
// sources stored, the root navigator with the application's routes, and the
// toast, dialog and clipboard recorders emptied.

#include "NovelTestKit.h"
#include "demo/DemoBookSite.h"
#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/routes/AppRoutes.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace yj::test {

class NovelPagesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo::installBookSite(site, QString());
        auto &settings = FrameSettings::instance();
        settings.setValue(settings_keys::ErrorReportUrl, site.url("/error.php"));
        site.route("POST", "/error.php", FakeResponse::text("ok"));
        ConfigGlobals::instance().reset();
        Navigator::instance().reset();
        AppRoutes::install(Navigator::instance());
        ClipboardChannel::registerWith(MessageChannelRegistry::instance());
        QGuiApplication::clipboard()->setText(QString());
        ToastService::instance().clearHistory();
        DialogService::instance().clearHistory();
    }
    void TearDown() override
    {
        closeDialogs();
        Navigator::instance().reset();
        FrameSettings::instance().resetToDefaults();
        ConfigGlobals::instance().reset();
    }

    // The site's three sources, stored.
    void storeSiteSources()
    {
        auto &importer = novels::BookSourceImporter::instance();
        importer.saveBookSources(importer.parseBookSourceJson(QString::fromUtf8(demo::bookSiteSourcesJson(site.url("")))));
    }
    // The site's two mirror sources, which share book and chapter addresses.
    void storeMirrorSources()
    {
        auto &importer = novels::BookSourceImporter::instance();
        importer.saveBookSources(
            importer.parseBookSourceJson(QString::fromUtf8(demo::bookSiteMirrorSourcesJson(site.url("")))));
    }
    // n more copies of the site's UTF-8 source (each its own address), so
    // that a round waits for the gate and holds its token for a while; the
    // legacy source, which lists every book whatever the key, is disabled.
    void storeMoreSources(int n)
    {
        novels::Json list = novels::Json::parse(demo::bookSiteSourcesJson(site.url("")).toStdString());
        QList<novels::BookSourceBean> more;
        for (int i = 0; i < n; ++i) {
            novels::Json copy = list.at(0);
            copy["bookSourceName"] = "站" + std::to_string(i);
            copy["bookSourceUrl"] = site.url(QStringLiteral("/site%1").arg(i)).toStdString();
            more << novels::BookSourceBean::fromMap(copy);
        }
        novels::BookSourceImporter::instance().saveBookSources(more);
        QSqlQuery(novels::NovelDatabase::instance().connection())
            .exec(QStringLiteral("UPDATE book_sources SET enabled = 0 WHERE bookSourceName = '%1'").arg(QString::fromUtf8("旧版书源")));
    }
    static int count(const QString &sql)
    {
        QSqlQuery q(novels::NovelDatabase::instance().connection());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    static QStringList toasts() { return ToastService::instance().history(); }
    // Answers every dialog still open with nothing.
    static void closeDialogs()
    {
        for (const auto &d : DialogService::instance().history())
            if (DialogService::instance().isOpen(d.id))
                DialogService::instance().answer(d.id, QString());
    }
    static std::optional<DialogService::Request> lastDialog()
    {
        const auto history = DialogService::instance().history();
        if (history.isEmpty())
            return std::nullopt;
        return history.last();
    }

    NovelFixture fixture;
    LoopbackFake site;
};

inline QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace yj::test
