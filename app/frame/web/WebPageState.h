#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace yj {

// The user agent of every in-app web view: the Android web-view text with a
// lower-case first letter.
inline constexpr const char *webViewUserAgent =
    "mozilla/5.0 (Linux; Android 12; Redmi K30 Pro Build/SKQ1.220303.001; wv) AppleWebKit/537.36 "
    "(KHTML, like Gecko) Version/4.0 Chrome/99.0.4844.88 Mobile Safari/537.36";

// The address as a web view opens it: trimmed; an empty text stays empty;
// one that does not begin with "http" (case-sensitive) gets "http://".
QString normalizeWebAddress(const QString &text);

// A web view as the pages see it: they ask it to load, and it reports the
// page start, progress, finish and errors. The real one is a web engine view
// in QML that binds to this object; tests drive it directly.
class WebViewHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a page state")
    Q_PROPERTY(QString userAgent READ userAgent CONSTANT)
    Q_PROPERTY(QString pendingAddress READ pendingAddress NOTIFY loadRequested)
    Q_PROPERTY(bool transparentBackground READ transparentBackground CONSTANT)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    using QObject::QObject;
    // A page's say over navigations: false refuses the address. Set before
    // the view loads anything.
    using NavigationFilter = std::function<bool(const QString &address)>;
    explicit WebViewHandle(QObject *parent, bool transparentBackground, NavigationFilter filter = {})
        : QObject(parent), m_transparent(transparentBackground), m_filter(std::move(filter))
    {
    }

    QString userAgent() const { return QString::fromLatin1(webViewUserAgent); }
    bool transparentBackground() const { return m_transparent; }
    bool canGoBack() const { return m_canGoBack; }
    QString title() const { return m_title; }

    // Whether the view may follow a navigation: the page's filter first, then
    // the lock-down (http, https, about and data only; other schemes never
    // reach the system).
    Q_INVOKABLE bool acceptNavigation(const QString &address) const
    {
        if (m_filter && !m_filter(address))
            return false;
        const QString scheme = address.section(QLatin1Char(':'), 0, 0).toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("about") || scheme == QLatin1String("data");
    }
    // Steps back in the view's history when it has a previous page.
    void goBack() { emit backRequested(); }
    void reload() { emit reloadRequested(); }
    // The last address asked for: a view made later starts there.
    QString pendingAddress() const { return m_pending; }

    // Asks the view to load the address (again).
    void load(const QString &address)
    {
        m_pending = address;
        emit loadRequested(address);
    }

    // The view's reports.
    Q_INVOKABLE void reportStarted(const QString &address) { emit started(address); }
    Q_INVOKABLE void reportProgress(int percent) { emit progressed(percent); }
    Q_INVOKABLE void reportFinished() { emit finished(); }
    Q_INVOKABLE void reportError(const QString &description) { emit failed(description); }
    Q_INVOKABLE void reportTitle(const QString &title)
    {
        if (title == m_title)
            return;
        m_title = title;
        emit titleChanged();
    }
    Q_INVOKABLE void reportCanGoBack(bool can)
    {
        if (can == m_canGoBack)
            return;
        m_canGoBack = can;
        emit canGoBackChanged();
    }

signals:
    void loadRequested(const QString &address);
    void started(const QString &address);
    void progressed(int percent);
    void finished();
    void failed(const QString &description);
    void canGoBackChanged();
    void titleChanged();
    void backRequested();
    void reloadRequested();

private:
    QString m_pending;
    bool m_transparent = false;
    bool m_canGoBack = false;
    QString m_title;
    NavigationFilter m_filter;
};

// Whether the host initialised the web engine (only then may a page load
// the engine's view), and the address rule for QML.
class WebEngineSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool available READ available CONSTANT)

public:
    using QObject::QObject;
    static bool available() { return s_available; }
    static void setAvailable(bool on) { s_available = on; }
    Q_INVOKABLE static QString normalize(const QString &text) { return normalizeWebAddress(text); }
    // A script that tells the page the application's theme: the page's own
    // styles for "prefers-color-scheme" follow it (the engine of this Qt
    // offers no setting for that), and its form controls take the scheme.
    // Run again when the theme changes.
    Q_INVOKABLE static QString colorSchemeScript(bool dark);

    // What the host does to every view's profile before it loads anything
    // (the host links the engine; the application does not): the handlers of
    // the schemes the host registered.
    using ProfileHook = std::function<void(QObject *profile)>;
    static void setProfileHook(ProfileHook hook) { s_profileHook = std::move(hook); }
    Q_INVOKABLE static void prepareProfile(QObject *profile)
    {
        if (s_profileHook && profile)
            s_profileHook(profile);
    }

private:
    static inline bool s_available = false;
    static inline ProfileHook s_profileHook;
};

// One web page's state, shared by the in-app web page and the welfare
// detail: the address, progress, loading and failed flags, and a handle.
// After close() every report is ignored.
class WebPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool hasView READ hasView NOTIFY changed)
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY changed)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY changed)
    Q_PROPERTY(yj::WebViewHandle *handle READ handle NOTIFY changed)

public:
    explicit WebPageState(QObject *parent = nullptr);

    // Creates the handle, starts the load and shows loading. A second open
    // replaces the first handle.
    Q_INVOKABLE void open(const QString &address);
    // "重新加载": loading again from 0, the error cleared.
    Q_INVOKABLE void reload();
    // The page left: the handle goes, later reports change nothing.
    Q_INVOKABLE void close();
    // The top bar's button: hands the address to another application.
    Q_INVOKABLE void openExternally() const;
    // The log prefix of the welfare detail ("========福利页").
    void setLogPrefix(const QString &prefix) { m_logPrefix = prefix; }

    QString address() const { return m_address; }
    int progress() const { return m_progress; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool hasView() const { return m_handle != nullptr; }
    bool closed() const { return m_closed; }
    bool progressVisible() const { return m_loading && m_progress <= 99; }
    bool progressIndeterminate() const { return m_progress <= 0; }
    WebViewHandle *handle() const { return m_handle; }

signals:
    void changed();

private:
    void set(int progress, bool loading, bool failed);

    QString m_address;
    int m_progress = 0;
    bool m_loading = false;
    bool m_failed = false;
    bool m_closed = false;
    QString m_logPrefix;
    WebViewHandle *m_handle = nullptr;
};

} // namespace yj
