/*
 * Drives the real application through a whole session by synthetic input and judges it by what its
 * windows show. launch() starts a local site, a simulated television and a temporary home, hands
 * them to the host and waits for the application's window; the acting methods then look an item up
 * by name or text, check that input at its centre would reach it, and send mouse or key events.
 * Waits go through pollUntil(), which keeps the event loop running between looks. A step reports a
 * Result, and a failed one is handed up at once. The destructor resets the shared singletons, so
 * one journey does not leak into the next.
 */
#include "JourneyKit.h"

#include "AsyncTest.h"
#include "QmlPageHarness.h"
#include "Requirements.h"
#include "TempAppFolders.h"
#include "ads/NoFillAdProvider.h"
#include "demo/DemoSite.h"
#include "fake/RendererFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/core/PlatformServices.h"
#include "frame/database/SourcesFlag.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/splash/StartupChain.h"
#include "frame/theme/ThemeState.h"
#include "host/UserDefaults.h"
#include "launch/AppStarter.h"
#include "launch/HostLaunch.h"
#include "launch/QuilloUtil.h"
#include "DemoSettings.h"
#include "ScreenItems.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "playback/state/PlayerGlobals.h"
#include "screens/HostWindow.h"
#include "frame/web/WebPageState.h"
#include "novels/sources/web/SourceImportSchemes.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QSGRendererInterface>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <unistd.h>

// Before the application, as Quillo's main() does in a build with the web
// engine: OpenGL for the player, the import schemes, the engine (without its
// sandbox when run as root, as in CI containers).
void yjTestBeforeApplication()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The graphics API and the shared-context attribute take effect only when set before the first
    // Quick window and the application object exist, so neither can move into launch().
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Custom URL schemes have to be known before the web engine starts, so this stays ahead of
    // initialize().
    yj::novels::registerSourceImportSchemes();
    QtWebEngineQuick::initialize();
    yj::WebEngineSupport::setAvailable(true);
    yj::WebEngineSupport::setProfileHook(&yj::novels::installSourceImportSchemeHandlers);
}

namespace yj::journey {

using test::describeItem;
using test::isDescendant;
using test::topInputAt;
using test::childrenTopFirst;

namespace {

// --- items ------------------------------------------------------------------

void collectNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    // A null item ends the walk, so a window without a content item gives an empty list.
    if (!item)
        return;
    // An item is added before its children are visited, so the list runs from parent to child in
    // tree order. seen() returns the first entry of that order that passes its checks, which is
    // not necessarily the topmost on screen.
    if (item->objectName() == name)
        out << item;
    // The web engine's view keeps its own objects: nothing of ours in there.
    if (item->inherits("QQuickWebEngineView"))
        return;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectNamed(child, name, out);
}

// An object without a "text" property gives an invalid QVariant, and a property of another type is
// not converted; both read as an empty string, so callers can ask any item.
QString textOf(const QObject *object)
{
    const QVariant v = object->property("text");
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QString mediaDir()
{
    return QStringLiteral(YJ_JOURNEY_MEDIA_DIR);
}

// The demo's clips and covers, generated once per build folder.
Result makeMedia()
{
    // Shared by all journeys of the process. It turns true only after the script succeeds, so a
    // failed run is tried again by the next launch().
    static bool made = false;
    if (made)
        return ::testing::AssertionSuccess();
    QDir().mkpath(mediaDir());
    QProcess make;
    make.start(QStringLiteral("bash"), {QStringLiteral(YJ_DEMO_DIR "/make-media.sh"), mediaDir()});
    // Allows five minutes. waitForFinished() is false on a timeout and also when bash could not be
    // started; the exit code catches a script that ran and failed.
    if (!make.waitForFinished(300000) || make.exitCode() != 0)
        return ::testing::AssertionFailure() << "the demo's clips could not be generated (ffmpeg?): "
                                             << make.readAllStandardError().toStdString();
    made = true;
    return ::testing::AssertionSuccess();
}

Result fail(const QString &what)
{
    return ::testing::AssertionFailure() << what.toStdString();
}

constexpr int PollMs = 40;

// The ceiling of a wait: the test kit's, times YJ_JOURNEY_TIME_SCALE (a
// whole number, 1 when unset) for a journey under a slow tool such as
// valgrind, where every step takes tens of times longer.
int ceilingMs()
{
    // Read once per process. An unset variable or one that is no number reads as 0, which max()
    // raises to 1, as it does a negative one; a value of 10 makes each default wait ten times as
    // long.
    static const int scale = std::max(1, qEnvironmentVariableIntValue("YJ_JOURNEY_TIME_SCALE"));
    return test::EventCeilingMs * scale;
}

// Spins the event loop, testing the condition every PollMs.
bool pollUntil(const std::function<bool()> &done, int timeoutMs = ceilingMs())
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // The condition is tested before the clock, so one that already holds returns without
        // running any event, and one that comes true during the last slice still counts.
        if (done())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QElapsedTimer slice;
        slice.start();
        // processEvents() returns early when the queue is empty, so it is repeated until the slice
        // is used up. This keeps the condition from being tested more often than every PollMs.
        while (slice.elapsed() < PollMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, PollMs);
    }
}

} // namespace

// --- the fixture ------------------------------------------------------------

void JourneyTest::SetUp()
{
    YJ_REQUIRE_DISPLAY();
}

// --- the journey ------------------------------------------------------------

Journey::Journey(const QString &name) : m_name(name) {}

// The order of this teardown matters: first what the launch created, then the singletons, then the
// site, television and folders they were pointed at. The singletons outlive the journey, so
// anything left in them would be seen by the next one in the same process.
Journey::~Journey()
{
    m_util.reset();
    // The application's engine and window go before the controllers they use.
    m_starter.reset();
    m_hostWindow.reset();
    auto &dialogs = DialogService::instance();
    // A dialog still open is answered with an empty string, so whatever waits for its answer is
    // finished before the history is forgotten.
    for (const auto &d : dialogs.history())
        if (dialogs.isOpen(d.id))
            dialogs.answer(d.id, QString());
    dialogs.clearHistory();
    StartupChain::instance().reset();
    Navigator::instance().reset();
    ControllerRegistry::instance().closeAll();
    // The condition never holds, so this runs the event loop for its whole 50 ms: work queued by
    // the closing above gets its turn before the channels are cleared.
    test::spinUntil([] { return false; }, 50);
    MessageChannelRegistry::instance().clear();
    ScreenMetrics::instance().setMainWindow(nullptr);
    SourcesFlag::instance().set(false);
    ConfigGlobals::instance().reset();
    FrameSettings::instance().resetToDefaults();
    m_tv.reset();
    m_site.reset();
    m_folders.reset();
}

QString Journey::base() const { return m_base; }

QString Journey::homePath() const { return m_folders ? m_folders->path() : QString(); }

// base() keeps the old address after this, because m_base is a copy, while site() becomes null.
void Journey::stopSite() { m_site.reset(); }

QQuickWindow *Journey::hostWindow() const { return m_hostWindow ? m_hostWindow->window() : nullptr; }

// m_appWindow is a QPointer and turns null if the window is destroyed. Until the application's
// window is visible, and again if it is hidden, looks and input go to the host's window; before
// launch() the result is null.
QQuickWindow *Journey::window() const
{
    if (m_appWindow && m_appWindow->isVisible())
        return m_appWindow;
    return hostWindow();
}

Result Journey::launch()
{
    if (!test::hasOpenGlDisplay())
        return fail(QStringLiteral("no display with OpenGL (platform %1)").arg(QGuiApplication::platformName()));
    if (Result made = makeMedia(); !made)
        return made;

    // The site and the television have to be running before the settings are loaded, because the
    // settings are filled with the site's base and the television's UDP port.
    m_site = std::make_unique<demo::DemoSite>(demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR), mediaDir()), 0);
    if (!m_site->isListening())
        return fail(QStringLiteral("the demo site does not listen"));
    m_base = m_site->base();
    m_tv = std::make_unique<test::RendererFake>();
    m_tvDevice = m_tv->addDevice({.friendlyName = QString::fromUtf8(DemoTelevision)});

    // The demo's settings file, as scripts/run.sh hands it to Quillo, with
    // the ports of this run.
    m_folders = std::make_unique<test::TempAppFolders>();
    if (!m_folders->isValid())
        return fail(QStringLiteral("no temporary home folder"));
    // An empty string means success. This comes before the host is wired, since the ad
    // configuration address and identifiers handed to it below are taken from settings.
    if (const QString error = test::loadDemoSettings(*m_folders, m_base, m_tv->udpPort()); !error.isEmpty())
        return fail(error);
    auto &frameSettings = FrameSettings::instance();
    connectPlatformServices();

    // The host, as main() wires it.
    m_defaults = std::make_shared<UserDefaults>(m_folders->filePath(QStringLiteral("Support/user-defaults.ini")));
    m_hostWindow = std::make_unique<HostWindow>();
    m_ads = std::make_unique<NoFillAdProvider>();
    m_starter = std::make_unique<AppStarter>();
    // The window and ad provider are passed as raw pointers and stay owned by the journey, so they
    // must outlive what HostLaunch returns; the destructor therefore drops m_util first.
    HostServices services;
    services.defaults = m_defaults;
    services.window = m_hostWindow.get();
    services.ads = m_ads.get();
    // Called by the launch flow when it is ready for the application. Storing the window here is
    // what ends the wait further down and switches window() from the host to the application.
    services.startApp = [this]() -> QQuickWindow * {
        QQuickWindow *w = m_starter->start();
        m_appWindow = w;
        return w;
    };
    services.adConfigUrl = frameSettings.adConfigUrl();
    services.identifiers = AdIdentifiers::fromSettings();
    m_util = HostLaunch::launch(std::move(services));
    if (m_hostWindow->screen() != QStringLiteral("notice"))
        return fail(QStringLiteral("the first launch does not show the notice but \"%1\"").arg(m_hostWindow->screen()));
    // The notice is what the host shows first; the launch flow replaces it
    // as soon as the event loop runs, so it is looked at before that.
    auto *notice = qobject_cast<QQuickItem *>(object(QStringLiteral("noticeText")));
    if (!notice || !notice->isVisible() || !textOf(notice).contains(QStringLiteral("请重启")))
        return fail(QStringLiteral("the notice's text is not shown"));
    // No settling here: settle() runs the event loop, which would let the flow leave the notice
    // before it is grabbed. The dark picture is skipped too, as this is not the application's
    // window, so no event runs on that path either.
    shot(QStringLiteral("notice"), false);
    if (!QTest::qWaitForWindowExposed(hostWindow()))
        return fail(QStringLiteral("the host's window is not shown"));

    // Runs the event loop so that the launch flow can go on to startApp; on a timeout the host's
    // current screen name tells how far it came.
    if (!pollUntil([this] { return m_appWindow && m_appWindow->isVisible(); }))
        return fail(QStringLiteral("the application's window never showed (host screen \"%1\")").arg(m_hostWindow->screen()));
    if (!QTest::qWaitForWindowExposed(m_appWindow))
        return fail(QStringLiteral("the application's window is not exposed"));
    if (m_appWindow->size() != QSize(390, 844))
        return fail(QStringLiteral("the application's window is %1x%2, not a phone's 390x844")
                        .arg(m_appWindow->width())
                        .arg(m_appWindow->height()));
    return ensureFocusWindow();
}

// The steps depend on their order: the tap waits for the announcement to be reachable, and the
// card must be gone before the home page is handed over, or it could still cover what the journey
// taps next.
Result Journey::launchToHome()
{
    if (Result r = launch(); !r)
        return r;
    // The welcome page stores the public subscription by itself and moves on
    // to the main tabs, where the announcement waits for "我知道了".
    if (Result r = waitSeen(QStringLiteral("welcomePage")); !r)
        return r;
    if (Result r = tap(QStringLiteral("announcementOk")); !r)
        return r;
    if (Result r = waitGone(QStringLiteral("announcementCard")); !r)
        return r;
    return waitSeen(QStringLiteral("homePage"));
}

// --- finding ----------------------------------------------------------------

bool Journey::onScreen(QQuickItem *item) const { return test::onScreen(item); }

namespace {
// Searches the item and its whole subtree, so a name on a row or card can be narrowed by a label
// deep inside it. The label has to be visible but need not itself be within the window; only the
// named item is tested for that.
bool holdsText(QQuickItem *item, const QString &text, const std::function<bool(QQuickItem *)> &visible)
{
    if (textOf(item).contains(text) && visible(item))
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](QQuickItem *c) { return holdsText(c, text, visible); });
}
} // namespace

QList<QQuickItem *> Journey::seenAll(const QString &name, const QString &text) const
{
    QList<QQuickItem *> shown;
    QQuickWindow *w = window();
    if (!w)
        return shown;
    QList<QQuickItem *> named;
    collectNamed(w->contentItem(), name, named);
    const auto visible = [](QQuickItem *i) { return i->isVisible(); };
    for (QQuickItem *item : named)
        if (onScreen(item) && (text.isEmpty() || holdsText(item, text, visible)))
            shown << item;
    return shown;
}

// Takes the first match in tree order without asking whether something covers it. For input use
// tappableItem(), which goes through all matches.
QQuickItem *Journey::seen(const QString &name, const QString &text) const
{
    const QList<QQuickItem *> shown = seenAll(name, text);
    return shown.isEmpty() ? nullptr : shown.first();
}

// Searches the application's window before the host's, with one visited set for both, and applies
// no visibility test, so a hit may be hidden.
QObject *Journey::object(const QString &name) const
{
    QSet<QObject *> visited;
    for (QQuickWindow *w : {static_cast<QQuickWindow *>(m_appWindow.data()), hostWindow()})
        if (w)
            if (QObject *hit = test::findNamed(w, name, visited))
                return hit;
    return nullptr;
}

QQuickItem *Journey::seenText(const QString &text) const
{
    QQuickWindow *w = window();
    if (!w)
        return nullptr;
    QQuickItem *found = nullptr;
    // Children are walked topmost first and before their parent, so the result is the innermost
    // text of the uppermost branch. An invisible item ends its branch, and once something is found
    // the remaining calls return at once.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (found || !item->isVisible() || item->inherits("QQuickWebEngineView"))
            return;
        for (QQuickItem *child : childrenTopFirst(item))
            walk(child);
        if (!found && textOf(item).contains(text) && onScreen(item))
            found = item;
    };
    walk(w->contentItem());
    return found;
}


// --- waiting ----------------------------------------------------------------

Result Journey::waitUntil(const std::function<bool()> &done, const QString &what)
{
    // On a timeout the picture is taken after shot()'s own settling, so it can show a slightly
    // later state than the last look that failed.
    if (pollUntil(done))
        return ::testing::AssertionSuccess();
    shot(QStringLiteral("FAILED"));
    return fail(QStringLiteral("waited %1 s for %2").arg(ceilingMs() / 1000).arg(what));
}

Result Journey::waitSeen(const QString &name, const QString &text)
{
    return waitUntil([&] { return seen(name, text) != nullptr; },
                     QStringLiteral("\"%1\"%2 on screen").arg(name, text.isEmpty() ? QString() : " with " + text));
}

// "Gone" means that no match is on screen: an item that is hidden, scrolled away or never appeared
// passes as well. Wait for it to be seen first when its appearance matters.
Result Journey::waitGone(const QString &name, const QString &text)
{
    return waitUntil([&] { return seen(name, text) == nullptr; }, QStringLiteral("\"%1\" to go").arg(name));
}

Result Journey::waitText(const QString &text)
{
    return waitUntil([&] { return seenText(text) != nullptr; }, QStringLiteral("the text \"%1\"").arg(text));
}

Result Journey::waitTextGone(const QString &text)
{
    return waitUntil([&] { return seenText(text) == nullptr; }, QStringLiteral("the text \"%1\" to go").arg(text));
}

Result Journey::waitPlaying(qint64 advanceMs)
{
    auto &g = PlayerGlobals::instance();
    const qint64 from = g.positionMs();
    qint64 start = -1;
    // The position must move on while the player plays, by advanceMs past the
    // first playing position seen.
    return waitUntil(
        [&] {
            if (!g.isPlaying())
                return false;
            // The start is the first position seen while playing and moves down if playback jumps
            // back. With advanceMs 1000, a start at 5000 passes at 6000; if the position drops to
            // 200 on the way, it then has to reach 1200.
            if (start < 0 || g.positionMs() < start)
                start = g.positionMs();
            // The comparison with the position on entry matters for an advance of 0, where the
            // first part holds at once: the position must still have changed.
            return g.positionMs() >= start + advanceMs && g.positionMs() != from;
        },
        QStringLiteral("the position to advance by %1 ms (now %2 ms, playing %3)")
            .arg(advanceMs)
            .arg(g.positionMs())
            .arg(g.isPlaying()));
}

Result Journey::waitFile(const QString &wildcard, QString *found)
{
    return waitUntil(
        [&] {
            // A new iterator for each look, since files may appear at any time. The wildcard is
            // matched against file names, not paths, and with several matches the one met first is
            // taken; found is written only on a match.
            QDirIterator it(homePath(), {wildcard}, QDir::Files, QDirIterator::Subdirectories);
            if (!it.hasNext())
                return false;
            const QString path = it.next();
            if (found)
                *found = path;
            return true;
        },
        QStringLiteral("a stored file %1").arg(wildcard));
}

// --- acting -----------------------------------------------------------------

QQuickItem *Journey::topInputItemAt(QPointF scenePos) const
{
    QQuickWindow *w = window();
    return w ? topInputAt(w->contentItem(), scenePos) : nullptr;
}

Result Journey::checkTappable(QQuickItem *item, bool cellOfText) const
{
    if (!onScreen(item))
        return fail(QStringLiteral("%1 is not on screen").arg(describeItem(item)));
    // The walk goes up to the root because a page stack that is busy can be any ancestor, not just
    // the parent.
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (!p->isEnabled())
            return fail(QStringLiteral("%1 is disabled").arg(describeItem(item)));
        // A page stack keeps every press from its pages while a page comes
        // or goes: a person taps once the new page has settled.
        if (p->inherits("QQuickStackView") && p->property("busy").toBool())
            return fail(QStringLiteral("%1 is in a page stack that is still changing pages").arg(describeItem(item)));
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QQuickItem *top = topInputItemAt(centre);
    // A text usually takes no input itself; the area that does is often its sibling. Accepting any
    // receiver under the parent lets a label in a button or list cell count as tappable, while an
    // overlay from elsewhere still fails.
    const QQuickItem *owner = cellOfText && item->parentItem() ? item->parentItem() : item;
    if (!top || !isDescendant(top, owner))
        return fail(QStringLiteral("%1 is covered at its centre by %2").arg(describeItem(item), describeItem(top)));
    return ::testing::AssertionSuccess();
}

// Returns the first match that passes checkTappable(). The reason kept is that of the first match,
// even when a later one is returned: with the first covered and the second free, the second comes
// back and *why still holds a failure. Callers therefore go by the pointer, not by *why.
QQuickItem *Journey::tappableItem(const QString &name, const QString &text, Result *why) const
{
    // Pages below the top one can stay on screen under it (a page above a
    // dialog): of the items of that name, the one a tap reaches.
    const QList<QQuickItem *> shown = seenAll(name, text);
    if (shown.isEmpty()) {
        *why = fail(QStringLiteral("no \"%1\" on screen").arg(name));
        return nullptr;
    }
    for (QQuickItem *item : shown) {
        Result r = checkTappable(item, false);
        if (r)
            return item;
        if (item == shown.first())
            *why = r;
    }
    return nullptr;
}

Result Journey::tappable(const QString &name, const QString &text) const
{
    Result why = ::testing::AssertionSuccess();
    return tappableItem(name, text, &why) ? ::testing::AssertionSuccess() : why;
}

Result Journey::waitTappable(const QString &name, const QString &text, bool byText, QQuickItem **out)
{
    Result last = fail(byText ? QStringLiteral("no text \"%1\" on screen").arg(text)
                              : QStringLiteral("no \"%1\" on screen").arg(name));
    QRectF lastRect;
    QQuickItem *lastItem = nullptr;
    const bool ok = pollUntil([&] {
        QQuickItem *item = nullptr;
        if (byText) {
            item = seenText(text);
            // By text there is one candidate per look, the one seenText() finds; by name every
            // match is tried.
            last = item ? checkTappable(item, true) : fail(QStringLiteral("no text \"%1\" on screen").arg(text));
            if (!last)
                item = nullptr;
        } else {
            item = tappableItem(name, text, &last);
        }
        if (!item) {
            // Losing the item for one look starts the count again, so an item that flickers is not
            // taken as still.
            lastItem = nullptr;
            return false;
        }
        last = ::testing::AssertionSuccess();
        // Still: the same item at the same place on two looks in a row (no
        // transition moving it).
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // The old pointer is only compared, never followed, so it does no harm if that item has
        // been deleted since. An item sliding from y 800 to 760 and stopping there is accepted on
        // the second look at 760, at least one PollMs after the first.
        const bool still = item == lastItem && rect == lastRect;
        lastRect = rect;
        lastItem = item;
        if (still)
            *out = item;
        return still;
    });
    if (ok)
        return ::testing::AssertionSuccess();
    shot(QStringLiteral("FAILED"));
    return last;
}

// The item must come straight from a look, with no event run in between, because the pointer is
// followed here. The settling afterwards lets handlers and bindings react before the next step.
void Journey::click(QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
}

Result Journey::tap(const QString &name, const QString &text)
{
    QQuickItem *item = nullptr;
    if (Result r = waitTappable(name, text, false, &item); !r)
        return r;
    click(item);
    return ::testing::AssertionSuccess();
}

// One look without the stillness test, and a failure returns at once without a screenshot.
Result Journey::tapNow(const QString &name, const QString &text)
{
    Result why = ::testing::AssertionSuccess();
    QQuickItem *item = tappableItem(name, text, &why);
    if (!item)
        return why;
    click(item);
    return ::testing::AssertionSuccess();
}

Result Journey::tapText(const QString &text)
{
    QQuickItem *item = nullptr;
    if (Result r = waitTappable({}, text, true, &item); !r)
        return r;
    click(item);
    return ::testing::AssertionSuccess();
}

Result Journey::longPress(const QString &name, const QString &text)
{
    QQuickItem *item = nullptr;
    if (Result r = waitTappable(name, text, false, &item); !r)
        return r;
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
    // qWait() keeps the event loop running, which the press-and-hold timer needs in order to fire.
    // The release uses the point computed before the press, so the item may move or vanish
    // meanwhile.
    QTest::qWait(1000);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centre);
    settle();
    return ::testing::AssertionSuccess();
}

Result Journey::dragItem(QQuickItem *item, QPointF fromFraction, QPointF delta)
{
    if (!item || !onScreen(item))
        return fail(QStringLiteral("%1 is not on screen to drag").arg(describeItem(item)));
    QQuickWindow *w = window();
    const QPointF start = item->mapToScene(QPointF(item->width() * fromFraction.x(), item->height() * fromFraction.y()));
    QQuickItem *top = topInputItemAt(start);
    // Either direction is accepted: the receiver may lie inside the item, such as a button in a
    // list, or around it, such as a flickable that holds the named content.
    if (!top || (!isDescendant(top, item) && !isDescendant(item, top)))
        return fail(QStringLiteral("%1 is covered where the drag starts by %2").arg(describeItem(item), describeItem(top)));
    constexpr int Steps = 12;
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, start.toPoint());
    // Twelve moves 16 ms apart give views that scroll a real path and speed to follow instead of
    // one jump. Each point is computed from the start, so rounding does not add up: a delta of
    // -240 gives steps of 20 pixels.
    for (int i = 1; i <= Steps; ++i)
        QTest::mouseMove(w, (start + delta * (double(i) / Steps)).toPoint(), 16);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, (start + delta).toPoint(), 16);
    settle();
    return ::testing::AssertionSuccess();
}

Result Journey::drag(const QString &name, QPointF fromFraction, QPointF delta, const QString &text)
{
    if (Result r = waitSeen(name, text); !r)
        return r;
    return dragItem(seen(name, text), fromFraction, delta);
}

Result Journey::swipeUntilSeen(const QString &area, QPointF delta, const QString &name, const QString &text)
{
    for (int i = 0; i < 12; ++i) {
        // Looks before each swipe, so a target already in reach costs none. It has to be tappable,
        // not merely seen: one covered by a bar at the edge is swiped further.
        if (tappable(name, text))
            return ::testing::AssertionSuccess();
        if (Result r = drag(area, {0.5, 0.5}, delta); !r)
            return r;
        // Let the flick come to rest.
        pollUntil([] { return false; }, 400);
    }
    shot(QStringLiteral("FAILED"));
    return fail(QStringLiteral("\"%1\" did not come on screen by swiping \"%2\"").arg(name, area));
}

Result Journey::ensureFocusWindow()
{
    QQuickWindow *w = window();
    if (!w)
        return fail(QStringLiteral("no window"));
    // Activation is granted by the window system some time after the request, so it is waited for;
    // a window that already has focus is left alone.
    if (QGuiApplication::focusWindow() != w) {
        w->requestActivate();
        if (!QTest::qWaitForWindowActive(w))
            return fail(QStringLiteral("the window does not take the keyboard"));
    }
    return ::testing::AssertionSuccess();
}

Result Journey::type(const QString &text)
{
    if (Result r = ensureFocusWindow(); !r)
        return r;
    QQuickWindow *w = window();
    if (!w->activeFocusItem())
        return fail(QStringLiteral("typing \"%1\" with no field focused").arg(text));
    for (const QChar ch : text) {
        // Printable ASCII is sent as a real key, so 'a' arrives with its key code. Anything else,
        // such as "山", has no key of its own and is sent as an unknown key carrying the text. The
        // loop goes by UTF-16 unit, so a character outside the basic plane arrives as two events.
        if (ch.unicode() < 128 && ch.isPrint())
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    settle();
    return ::testing::AssertionSuccess();
}

Result Journey::key(Qt::Key k)
{
    if (Result r = ensureFocusWindow(); !r)
        return r;
    QTest::keyClick(window(), k);
    settle();
    return ::testing::AssertionSuccess();
}

Result Journey::back() { return key(Qt::Key_Back); }

// The condition never holds, so the time always runs out. It is not scaled by
// YJ_JOURNEY_TIME_SCALE and is rounded up to whole slices: 50 ms takes about 80.
void Journey::settle(int ms) { pollUntil([] { return false; }, ms); }

QString Journey::shot(const QString &step, bool settleFirst)
{
    QQuickWindow *w = window();
    if (!w)
        return {};
    // Let the frame show what the last event changed.
    if (settleFirst)
        settle(150);
    const QByteArray env = qgetenv("YJ_SCREENSHOT_DIR");
    const QString root = env.isEmpty() ? QDir::current().filePath(QStringLiteral("screenshots")) : QString::fromLocal8Bit(env);
    const QString dir = QDir(root).filePath(QStringLiteral("journeys"));
    QDir().mkpath(dir);
    // The number counts up for each picture and has two digits, so files sort in the order of the
    // steps: the third one of "search-play" starts with "search-play-03-". A failed save still
    // uses up its number and returns an empty path.
    const QString path = QDir(dir).filePath(
        QStringLiteral("%1-%2-%3.png").arg(m_name).arg(++m_step, 2, 10, QLatin1Char('0')).arg(step));
    const QImage image = w->grabWindow();
    if (image.isNull() || !image.save(path))
        return {};
    shotDark(w, image, path);
    return path;
}

void Journey::shotDark(QQuickWindow *w, const QImage &light, const QString &lightPath)
{
    // The same step in the dark theme, beside the light one ("…-dark.png"),
    // when the window is the application's and shows colours of its own: a
    // step that looks the same in both (a video over black) keeps one file.
    auto &theme = ThemeState::instance();
    if (w != m_appWindow || theme.isDark())
        return;
    // The mode is remembered, not assumed to be light, and put back before the pictures are
    // compared, so the journey goes on in its own theme even if the dark grab fails.
    const ThemeState::Mode mode = theme.mode();
    theme.setMode(ThemeState::Mode::Dark);
    settle(260); // colour changes that animate (the tab bar's, 250 ms) arrive
    const QImage dark = w->grabWindow();
    theme.setMode(mode);
    settle(30);
    if (!dark.isNull() && dark != light)
        dark.save(QString(lightPath).replace(QStringLiteral(".png"), QStringLiteral("-dark.png")));
}

} // namespace yj::journey
