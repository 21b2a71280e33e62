/*
 * Puts the application's singletons into a known state before each test and restores them
 * afterwards, with helpers in between for opening pages, answering dialogs and reading or writing
 * table rows. SetUp() points the configured addresses at the loopback fake before it opens the
 * database. A test then opens the hub or a dialog, and controllers are registered under the scope
 * of that route's id, so openHub() has to come before registerInHub(). TearDown() ends dialogs,
 * routes and controllers first and resets settings only after that.
 */
#pragma once

// Shared set-up of the source management tests: a temporary mydb.sql, the
// route table, the clipboard channel, and one loopback fake that plays the
// subscription documents, the publishing endpoint and the error-report sink.

#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/SourcesFlag.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoSchema.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/routes/AppRoutes.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "sources/common/RouteBoundController.h"
#include "support/AsyncTest.h"
#include "support/RecordingLinkOpener.h"
#include "support/TempAppFolders.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QSqlQuery>
#include <QGuiApplication>
#include <QUrl>

namespace yj::test {

// Being inline, this is one shared object for all source files that include the header.
inline const QUrl HubPage(QStringLiteral("qrc:/Yunjian/Sources/SourceManagementPage.qml"));

// The members start fresh with each test's fixture object, but the objects behind instance() live
// on between tests; those are what SetUp() and TearDown() must reset.
class SourcesFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        auto &s = FrameSettings::instance();
        // Error reports land on the same fake as the test's own requests, so a test that walks
        // fake.requests() must allow for /error.php.
        s.setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        // The publishing endpoint, stored with fillers mixed in.
        s.setValue(settings_keys::ScrambledSecond, scramble(fake.url("/publish.php")));
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        // The reset goes first so that it cannot undo the base URL set next.
        ConfigGlobals::instance().reset();
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/"));
        SourcesFlag::instance().set(false);
        AppRoutes::install(Navigator::instance());
        ClipboardChannel::registerWith(MessageChannelRegistry::instance());
        // The clipboard is shared by the whole application, so text from an earlier test could
        // otherwise be mistaken for this test's.
        setClipboard(QString());
        ToastService::instance().clearHistory();
        DialogService::instance().clearHistory();
        ASSERT_TRUE(tmp.openVideoDatabase());
    }

    void TearDown() override
    {
        // Dialogs that the test left open get an empty answer while their routes and controllers
        // still exist.
        for (const auto &d : DialogService::instance().history())
            if (DialogService::instance().isOpen(d.id))
                DialogService::instance().answer(d.id, QString());
        DialogService::instance().clearHistory();
        Navigator::instance().reset();
        ControllerRegistry::instance().closeAll();
        // The condition is never true, so this uses up its full 20 ms and gives pending work time
        // to finish before the settings change.
        spinUntil([] { return false; }, 20);
        SourcesFlag::instance().set(false);
        ConfigGlobals::instance().reset();
        FrameSettings::instance().resetToDefaults();
        ToastService::instance().clearHistory();
    }

    // Every other character a filler of the settings' set.
    static QString scramble(const QString &address)
    {
        const QString fillers = FrameSettings::instance().scrambleFillers();
        QString out;
        // One filler follows each character, and the fillers start over when used up: with fillers
        // "xy", "abc" becomes "axbycx". The real characters sit at even positions. The filler set
        // must not be empty, or the modulo would divide by zero.
        for (qsizetype i = 0; i < address.size(); ++i) {
            out += address.at(i);
            out += fillers.at(i % fillers.size());
        }
        return out;
    }

    // The hub as the welcome page opens it (a dialog over "/lanjie", first
    // run) or as the Mine tab pushes it (over "/"), with the controllers its
    // tabs register in its scope.
    int openHub(bool firstRun)
    {
        if (firstRun) {
            Navigator::instance().replaceAll(QStringLiteral("/lanjie"));
            hubId = Navigator::instance().openOverlay(RouteKind::Dialog, HubPage, {{"firstRun", true}});
        } else {
            // Only this branch sets the flag; a first run keeps the false from SetUp() unless the
            // test changed it.
            SourcesFlag::instance().set(true);
            Navigator::instance().replaceAll(QStringLiteral("/"));
            hubId = Navigator::instance().pushPage(HubPage, {{"firstRun", false}});
        }
        // The id is also kept in the member because registerInHub() needs it for the scope.
        return hubId;
    }

    // Before openHub() has run, hubId is 0 and the controller would not land in the hub's scope. T
    // needs a default constructor.
    template <typename T>
    T *registerInHub()
    {
        return ControllerRegistry::instance().put<T>(new T, ControllerScope(hubId));
    }

    // A form dialog opened through the dialog service, with its controller.
    template <typename T>
    T *openDialog(const QString &page = QStringLiteral("qrc:/Yunjian/Sources/Form.qml"))
    {
        // Awaiting the answer here would hold up the test before the controller exists and before
        // the caller could reply.
        DialogService::instance().open(QUrl(page)); // not awaited
        // The new dialog is taken to be the top route, so nothing may navigate between opening it
        // and this line.
        const int id = Navigator::instance().topId();
        auto *c = ControllerRegistry::instance().put<T>(new T, ControllerScope(id));
        // The scope alone does not tell the controller its route, so T must also offer
        // setRouteId().
        c->setRouteId(id);
        return c;
    }

    static QStringList stack() { return Navigator::instance().stackNames(); }
    static QStringList toasts() { return ToastService::instance().history(); }
    static bool waitToast(const QString &text, int ms = 8000)
    {
        // Searches the whole history, so a toast shown before the call counts too. To wait for the
        // same text twice, clear the history in between.
        return spinUntil([&] { return ToastService::instance().history().contains(text); }, ms);
    }
    // Answers the newest open standard dialog with the button (or "" for a tap outside).
    static bool answerDialog(const QString &button)
    {
        // Only the newest dialog counts, even if an older one is still open. The isEmpty() test
        // must come first because last() needs an element.
        const bool open = spinUntil([] {
            const auto h = DialogService::instance().history();
            return !h.isEmpty() && DialogService::instance().isOpen(h.last().id);
        });
        if (!open)
            return false;
        const auto last = DialogService::instance().history().last();
        if (button.isEmpty())
            DialogService::instance().dismiss(last.id);
        else
            DialogService::instance().answer(last.id, button);
        return true;
    }

    static void setClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }

    // ASSERT_TRUE returns from the enclosing function, which must therefore be void; a failed
    // insert ends this helper but not the calling test.
    static void insertRow(QLatin1StringView table, const nlohmann::ordered_json &row)
    {
        ASSERT_TRUE(VideoTableAccess(table).insert(row).has_value());
    }
    // A failed load and an empty table both give an empty list here.
    static VideoTableAccess::Rows rows(QLatin1StringView table)
    {
        return VideoTableAccess(table).loadAll().value_or(VideoTableAccess::Rows{});
    }
    static nlohmann::ordered_json apiRow(const std::string &name)
    {
        return {{"name", name},
                {"searchurl", "http://127.0.0.1:1/api.php/provide/vod?ac=detail&wd="},
                {"searchua", "UA-1"},
                {"detailurl", "http://127.0.0.1:1/api.php/provide/vod?ac=detail&ids="},
                {"detailua", nullptr}};
    }
    static nlohmann::ordered_json webRow(const std::string &name)
    {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        // Columns other than name hold "//" plus their own key, so searchid holds "//searchid" and
        // a swapped column is easy to spot. The std::string makes == compare text and not
        // pointers.
        for (const char *key : {"name", "searchUrl", "searchUA", "playUA", "websearchurl", "searchname", "searchid",
                                "searchpic", "searchstarr", "detaillist", "detailxl", "detailjs", "detailjsurl"})
            row[key] = std::string(key) == "name" ? name : std::string("//") + key;
        return row;
    }

    TempAppFolders tmp;
    LoopbackFake fake;
    RecordingLinkOpener links;
    // Route id of the hub opened last, 0 until openHub() runs.
    int hubId = 0;
};

} // namespace yj::test
