#pragma once

// Shared setup of the home and discover tests: temporary folders with
// mydb.sql open, one loopback fake for every outside peer (configuration
// service, rating site, portals, documents, video-CMS, error sink), settings
// pointing at it, and a clean controller registry and toast history.

#include "LogCapture.h"
#include "TempAppFolders.h"
#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/ToastService.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/SubscriptionStore.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace yj::test {

class HomeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folders.isValid());
        ASSERT_TRUE(folders.openVideoDatabase());
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        s.setValue(settings_keys::ProbePortalFirst, fake.url("/portal"));
        s.setValue(settings_keys::ProbePortalSecond, fake.url("/portal"));
        s.setValue(settings_keys::RatingSiteUrl, fake.url(QString()));
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        fake.route("/portal", FakeResponse::text("ok"));
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/"));
        ToastService::instance().clearHistory();
    }
    void TearDown() override
    {
        ControllerRegistry::instance().closeAll();
        // Let the deferred deletions and late callbacks run out.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ToastService::instance().clearHistory();
        ConfigGlobals::instance().reset();
        FrameSettings::instance().resetToDefaults();
    }

    void addApi(const QString &name, const QString &searchurl)
    {
        ApiSource row;
        row.name = name;
        row.searchurl = searchurl;
        ASSERT_TRUE(await(ApiSourceStore().insertApiSource(row)));
    }
    void addSubscription(const QString &name, const QString &url)
    {
        ASSERT_TRUE(await(SubscriptionStore().insertSubscription(Subscription{name, url, "me@x.test"})));
    }
    static std::optional<QString> stored(const QString &key) { return await(JsonFileStore::read(key)); }
    static void store(const QString &key, const QString &text) { ASSERT_TRUE(await(JsonFileStore::write(key, text))); }
    static QStringList toasts() { return ToastService::instance().history(); }

    TempAppFolders folders;
    LoopbackFake fake;
    LogCapture logs;
};

} // namespace yj::test
