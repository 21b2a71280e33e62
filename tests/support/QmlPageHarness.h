#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSet>
#include <QSize>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace yj::test {

// Loads one QML page, or the whole application root, offscreen; finds objects
// by objectName (through pages in stack views, loaders and popups) and saves
// screenshots as PNG files.
class QmlPageHarness {
public:
    QmlPageHarness();
    ~QmlPageHarness();

    // The application root through the entry's loader.
    bool loadRoot();
    // One page in a window of the given size; the properties are set on it.
    QObject *loadPage(const QUrl &page, const QVariantMap &properties = {}, QSize size = {390, 844});

    // A component of the application's modules made in the page's window
    // (an item goes over the page). Null, with the errors logged, on failure.
    QObject *addToWindow(const QUrl &component);
    // The root's overlay routes over a page loaded alone: the navigator's
    // dialogs, sheets and side panels show in this window, as in the root.
    QQuickItem *addOverlayRoutes();

    QQmlApplicationEngine &engine() { return *m_engine; }
    QQuickWindow *window() const { return m_window; }

    QObject *find(const QString &objectName) const;
    template <typename T = QObject>
    T *findAs(const QString &objectName) const { return qobject_cast<T *>(find(objectName)); }
    // Waits (event loop) until an object with that name exists and is visible.
    bool waitFor(const QString &objectName, int timeoutMs = 60000) const;

    // Renders the window and writes <dir>/<name>.png, where <dir> is
    // $YJ_SCREENSHOT_DIR or "screenshots" in the working folder. Returns the path or "".
    QString screenshot(const QString &name) const;

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QQuickWindow> m_ownWindow;
};

// The first object named so under node (its children and child items),
// skipping what `seen` holds and adding what it visits.
QObject *findNamed(QObject *node, const QString &name, QSet<QObject *> &seen);

// Clicks the middle of an item of the window.
void clickItem(QQuickWindow *window, QObject *object);

// Clicks a text field of the window and types the text into it, one key
// press and release per character, as a keyboard sends them. The window
// must be the active one (requestActivate, QTest::qWaitForWindowActive).
void typeInto(QQuickWindow *window, QObject *field, const QString &text);

} // namespace yj::test
