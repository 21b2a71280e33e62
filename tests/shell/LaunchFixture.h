#pragma once

// A host launch with everything scripted: Documents and user defaults in a
// temporary folder, the scripted advertising SDK, a counting application start
// (a plain view stands in for the application's window) and delays at 1/100.

#include "AsyncTest.h"
#include "ScopedClockScale.h"
#include "ScriptedAdProvider.h"
#include "TempAppFolders.h"
#include "frame/core/FrameSettings.h"
#include "frame/store/JsonFileStore.h"
#include "host/UserDefaults.h"
#include "launch/HostLaunch.h"
#include "launch/QuilloUtil.h"
#include "screens/HostWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQuickView>
#include <gtest/gtest.h>
#include <memory>

namespace yj::test {

class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_shared<UserDefaults>(dir.filePath("Support/user-defaults.ini"));
    }

    void TearDown() override
    {
        util.reset();
        appWindows.clear();
        window.reset();
    }

    HostServices services()
    {
        if (!window)
            window = std::make_unique<HostWindow>(windowSize);
        HostServices s;
        s.defaults = defaults;
        s.window = window.get();
        s.ads = &ads;
        s.startApp = [this]() -> QQuickWindow * {
            auto view = std::make_unique<QQuickView>();
            view->resize(390, 844);
            appWindows.push_back(std::move(view));
            return appWindows.back().get();
        };
        s.adConfigUrl = adConfigUrl;
        s.identifiers = {QStringLiteral("builtin-app"), QStringLiteral("builtin-splash"),
                         QStringLiteral("builtin-fullscreen")};
        return s;
    }

    void launch()
    {
        util = HostLaunch::launch(services());
        QObject::connect(util.get(), &QuilloUtil::toastShown, [this](const QString &t) { toasts << t; });
    }

    // A later launch: the notice was seen once.
    void seenNotice() { defaults->setText(QStringLiteral("guide"), QStringLiteral("zh")); }

    void writeViptime(const QByteArray &text)
    {
        QDir().mkpath(dir.filePath("Documents"));
        QFile file(JsonFileStore::fileForKey(QStringLiteral("viptime")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    int starts() const { return static_cast<int>(appWindows.size()); }

    // Lets queued and scaled-down delayed work run for a while.
    static void settle(int ms = 100) { spinUntil([] { return false; }, ms); }

    ScopedClockScale fast{0.01};
    TempAppFolders dir;
    QSize windowSize{390, 844};
    QString adConfigUrl; // empty: no configuration fetch
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<HostWindow> window;
    ScriptedAdProvider ads;
    std::vector<std::unique_ptr<QQuickView>> appWindows;
    std::unique_ptr<QuilloUtil> util;
    QStringList toasts;
};

} // namespace yj::test
