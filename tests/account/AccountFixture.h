/*
 * Gives each account test a known starting point and removes its traces afterwards. SetUp installs
 * the fake service and empties the shared singletons, TearDown undoes what a test changed in them,
 * and the small helpers read the store, the overlays and the navigator synchronously. Since those
 * singletons live for the whole test process, anything left in them would reach the next test.
 */
#pragma once

// Shared setup of the account tests: temporary folders, the account-service
// fake as the service base (time-outs 1 s), the local zone Asia/Shanghai, the
// app's route table on the navigator, fast delays, and clean registries and
// message histories.

#include "AccountServiceFake.h"
#include "LogCapture.h"
#include "ScopedClockScale.h"
#include "TempAppFolders.h"
#include "account/AccountController.h"
#include "account/service/AccountRequests.h"
#include "account/service/Lottery.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/routes/AppRoutes.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/overlays/ToastService.h"
#include "support/AsyncTest.h"
#include "ScopedWallClock.h"
#include "platform/time/WallClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <ctime>

namespace yj::test {

// Sets TZ for as long as it lives (local dates of the expiry rules).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
    {
        // Remembered apart from the value, because an unset TZ and an empty one mean different
        // things to the C library and must be restored differently.
        m_had = qEnvironmentVariableIsSet("TZ");
        m_previous = qgetenv("TZ");
        qputenv("TZ", zone);
        // Makes the C library reread the variable; changing the environment alone is not enough.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    QByteArray m_previous;
};

class AccountFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folders.isValid());
        account.install();
        // Closes controllers left by an earlier test, then lets their pending work and deletions
        // finish before routes and histories are prepared.
        ControllerRegistry::instance().closeAll();
        settle();
        AppRoutes::install(Navigator::instance());
        ToastService::instance().clearHistory();
        SnackBarService::instance().clearHistory();
        DialogService::instance().clearHistory();
        setLotteryRandom(nullptr);
    }
    void TearDown() override
    {
        setLotteryRandom(nullptr);
        ControllerRegistry::instance().closeAll();
        Navigator::instance().reset();
        settle();
        ConfigGlobals::instance().reset();
        FrameSettings::instance().resetToDefaults();
    }
    static void settle()
    {
        // Several passes, because a handled event may post another. Deferred deletions are flushed
        // explicitly, as processEvents() does not deliver them when no event loop is running.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The shared controller without its start-up refresh.
    class QuietAccount : public AccountController {
    public:
        QCoro::Task<void> start() override { co_return; }
    };
    AccountController *quietAccount()
    {
        // Registered under the base type, so code asking for the AccountController gets this quiet
        // one.
        return ControllerRegistry::instance().put<AccountController>(new QuietAccount);
    }

    static std::optional<QString> stored(const QString &key) { return await(JsonFileStore::read(key)); }
    // A failed assertion returns only from this helper; the calling test is marked as failed but
    // carries on.
    static void store(const QString &key, const QString &text) { ASSERT_TRUE(await(JsonFileStore::write(key, text))); }
    static QStringList toasts() { return ToastService::instance().history(); }
    static QStringList snacks() { return SnackBarService::instance().history(); }
    static QStringList stack() { return Navigator::instance().stackNames(); }
    static qint64 nowSeconds() { return WallClock::nowMs() / 1000; }
    // Waits until the toast overlay's loading indicator is closed.
    static bool loadingClosed()
    {
        return spinUntil([] { return !ToastService::instance().isLoading(); }, 10000);
    }
    // Answers the next standard dialogs with `button`.
    void answerDialogsWith(const QString &button)
    {
        // Drops the earlier answerer, so a dialog never gets two answers when a test switches
        // buttons.
        QObject::disconnect(m_answering);
        m_answering = QObject::connect(&DialogService::instance(), &DialogService::opened, &DialogService::instance(),
                                       [button](int id) {
                                           // Queued, so the answer comes only after the code that
                                           // opened the dialog has returned to the event loop.
                                           QMetaObject::invokeMethod(&DialogService::instance(), [id, button] {
                                               DialogService::instance().answer(id, button);
                                           }, Qt::QueuedConnection);
                                       });
    }
    ~AccountFixture() override { QObject::disconnect(m_answering); }

    // Declared first and therefore destroyed last, so the zone holds while the other members are
    // built and torn down.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempAppFolders folders;
    AccountServiceFake account;
    ScopedClockScale fast{0.01};
    LogCapture logs;
    QMetaObject::Connection m_answering;
};

} // namespace yj::test
