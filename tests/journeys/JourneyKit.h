#pragma once

// The program as a person meets it: the host's launch (the first-launch
// notice, the loading screen, then the application's routed root, with the
// same QML and controllers Quillo shows) in a phone-sized window, an empty
// home folder, and the demo site's content (with its generated clips) and the
// demo television on loopback.
//
// A journey moves on only the way a person does: a press and release at the
// centre of an item that is on screen (found by objectName, visible, enabled,
// and the topmost item that takes input at that point, popups included),
// drags, typed text and the back key. It waits for what a person waits for
// (a text, an item, a position that advances, a stored file) with the event
// ceiling, and saves a screenshot of each step to
// $YJ_SCREENSHOT_DIR/journeys/<journey>-<nn>-<step>.png. Reading the
// application's state to assert is fine; calling it to move on is not.
//
//     Journey j("search-play");
//     ASSERT_TRUE(j.launchToHome());
//     ASSERT_TRUE(j.tap("homeSearchField"));
//     ASSERT_TRUE(j.type("山河远方"));

#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace yj {
class AppStarter;
class HostWindow;
class NoFillAdProvider;
class QuilloUtil;
class UserDefaults;
namespace demo {
class DemoSite;
}
namespace test {
class RendererFake;
class TempAppFolders;
} // namespace test
} // namespace yj

namespace yj::journey {

using Result = ::testing::AssertionResult;

// The television that the demo's discovery finds.
inline constexpr auto DemoTelevision = "演示电视";

class Journey {
public:
    explicit Journey(const QString &name);
    ~Journey();
    Journey(const Journey &) = delete;
    Journey &operator=(const Journey &) = delete;

    // The demo site, its settings and the host's first launch, up to the
    // application's window on screen. The notice is the host's first screen.
    Result launch();
    // launch(), then what every first launch asks of a person: past the
    // welcome page (which stores the public subscription) to the home tab,
    // its announcement closed with "我知道了".
    Result launchToHome();

    QString base() const;      // the demo site's "http://127.0.0.1:<port>"
    QString homePath() const;  // the empty home folder
    demo::DemoSite *site() const { return m_site.get(); }
    // The demo site goes away (connections are refused from now on).
    void stopSite();
    test::RendererFake *television() const { return m_tv.get(); }
    int televisionDevice() const { return m_tvDevice; }

    // The window in front: the application's once it runs, else the host's.
    QQuickWindow *window() const;
    QQuickWindow *hostWindow() const;
    QQuickWindow *appWindow() const { return m_appWindow; }

    // --- what the user sees ---------------------------------------------
    // The first item of that objectName (and, when text is given, holding a
    // text that contains it) that is on screen; null when none is.
    QQuickItem *seen(const QString &name, const QString &text = {}) const;
    // Any object of that name, on screen or not (for reading state).
    QObject *object(const QString &name) const;
    // A text item on screen whose text contains this.
    QQuickItem *seenText(const QString &text) const;
    // Whether the item is on screen: visible, not transparent, of some size,
    // its centre inside the window and inside every clipping ancestor.
    bool onScreen(QQuickItem *item) const;

    Result waitSeen(const QString &name, const QString &text = {});
    Result waitGone(const QString &name, const QString &text = {});
    Result waitText(const QString &text);
    Result waitTextGone(const QString &text);
    Result waitUntil(const std::function<bool()> &done, const QString &what);
    // The player's position passes its current value by this much.
    Result waitPlaying(qint64 advanceMs = 1000);
    // A file whose name matches the wildcard appears under the home folder.
    Result waitFile(const QString &wildcard, QString *found = nullptr);

    // --- acting ---------------------------------------------------------
    // Waits until an item of that name is on screen, enabled and the topmost
    // item that takes input at its centre is the item or one of its
    // descendants, then presses and releases there. Of several such items
    // (a page on screen under another), the one the tap reaches.
    Result tap(const QString &name, const QString &text = {});
    // Whether a tap on the item would reach it now (no waiting).
    Result tappable(const QString &name, const QString &text = {}) const;
    // The same checks as tap() on this look only, and the tap when they hold:
    // for things that do not wait (bars that hide by themselves). Fails
    // without tapping when the item is not tappable now.
    Result tapNow(const QString &name, const QString &text = {});
    // A text on screen: the topmost item taking input at its centre must lie
    // inside the text's own cell (the text's parent).
    Result tapText(const QString &text);
    // The same checks as tap(), then a press held for a second.
    Result longPress(const QString &name, const QString &text = {});
    // A press at a point of the item (fractions of its size), moved by delta
    // in steps, released.
    Result drag(const QString &name, QPointF fromFraction, QPointF delta, const QString &text = {});
    Result dragItem(QQuickItem *item, QPointF fromFraction, QPointF delta);
    // Swipes the area (the item of that name) by delta until the target is on
    // screen, at most a dozen times.
    Result swipeUntilSeen(const QString &area, QPointF delta, const QString &name, const QString &text = {});
    // Typed characters, one key press each, to the item with focus.
    Result type(const QString &text);
    Result key(Qt::Key key);
    Result back();

    // Saves a screenshot of the window in front for this step (after a
    // moment for the last event to show), and of the same step in the dark
    // theme where the application's window looks different in it.
    QString shot(const QString &step, bool settleFirst = true);

private:
    void shotDark(QQuickWindow *w, const QImage &light, const QString &lightPath);
    Result checkTappable(QQuickItem *item, bool cellOfText) const;
    QList<QQuickItem *> seenAll(const QString &name, const QString &text) const;
    // The item of that name that a tap reaches now; null with the reason.
    QQuickItem *tappableItem(const QString &name, const QString &text, Result *why) const;
    QQuickItem *topInputItemAt(QPointF scenePos) const;
    Result waitTappable(const QString &name, const QString &text, bool byText, QQuickItem **out);
    void click(QQuickItem *item);
    Result ensureFocusWindow();
    void settle(int ms = 50);

    QString m_name;
    int m_step = 0;
    std::unique_ptr<test::TempAppFolders> m_folders;
    std::unique_ptr<demo::DemoSite> m_site;
    QString m_base;
    std::unique_ptr<test::RendererFake> m_tv;
    int m_tvDevice = -1;
    std::shared_ptr<UserDefaults> m_defaults;
    std::unique_ptr<HostWindow> m_hostWindow;
    std::unique_ptr<NoFillAdProvider> m_ads;
    std::unique_ptr<AppStarter> m_starter;
    std::unique_ptr<QuilloUtil> m_util;
    QPointer<QQuickWindow> m_appWindow;
};

// Every journey: a display with OpenGL is required (a missing one fails under
// the journeys' ctest entry), and a QML error printed during the journey
// fails it with the messages (the test kit's watch over every suite).
class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override;
};

} // namespace yj::journey
