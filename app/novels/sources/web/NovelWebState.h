#pragma once

#include "frame/web/WebPageState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// What the novel section's two web pages share: a web view (JavaScript on,
// transparent background, the fixed web-view user agent) whose start,
// progress, finish and error reports drive the loading flag and the
// progress; the back button and the pull-to-refresh. After close() (the page
// left) reports change nothing.
class NovelWebState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("base of the novel web pages' states")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY changed)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY changed)
    Q_PROPERTY(yj::WebViewHandle *handle READ handle NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit NovelWebState(QObject *parent = nullptr);

    // Back: to the view's previous page when it has one; else nothing.
    Q_INVOKABLE void back();
    // Reloads the page in the view.
    Q_INVOKABLE void reload();
    // A pull past the top: reloads, and `refreshing` holds until the view
    // reports the reload finished or failed (at once without a view).
    Q_INVOKABLE void pullToRefresh();
    // The page left.
    Q_INVOKABLE void close();

    bool loading() const { return m_loading; }
    int progress() const { return m_progress; }
    bool progressVisible() const { return m_loading && m_progress <= 99; }
    bool progressIndeterminate() const { return m_progress <= 0; }
    WebViewHandle *handle() const { return m_handle; }
    bool closed() const { return m_closed; }
    bool refreshing() const { return m_refreshing; }

signals:
    void changed();

protected:
    // Makes the view with the page's filter (none: every http(s) address).
    void createView(WebViewHandle::NavigationFilter filter);
    void setLoading(bool loading, int progress);
    // The page start report, after the shared logging and flags.
    virtual void pageStarted(const QString &address) = 0;

    WebViewHandle *m_handle = nullptr;

private:
    bool m_loading = true;
    int m_progress = 0;
    bool m_closed = false;
    bool m_refreshing = false;
};

} // namespace yj::novels
