/*
 * Turns the web view's reports into the flags that the novel pages bind to. A derived page calls
 * createView once and then loads an address; from then on the handle's signals drive setLoading,
 * and each start report is also passed to the page's pageStarted.
 */
#include "novels/sources/web/NovelWebState.h"

#include "novels/core/NovelLog.h"

namespace yj::novels {

NovelWebState::NovelWebState(QObject *parent) : QObject(parent) {}

void NovelWebState::createView(WebViewHandle::NavigationFilter filter)
{
    m_handle = new WebViewHandle(this, true, std::move(filter));
    connect(m_handle, &WebViewHandle::started, this, [this](const QString &address) {
        novelLog(QStringLiteral("========开始加载") + address);
        if (m_closed)
            return;
        // The flags are set first so that pageStarted may override them, as when a page ends the
        // loading of a refused navigation.
        setLoading(true, 0);
        pageStarted(address);
    });
    connect(m_handle, &WebViewHandle::progressed, this, [this](int percent) {
        // 100 ends the loading before the finish report; 40 leaves the flag as it was, so progress
        // alone never starts it.
        if (!m_closed)
            setLoading(percent > 99 ? false : m_loading, percent);
    });
    connect(m_handle, &WebViewHandle::finished, this, [this] {
        // Cleared before setLoading, whose changed() then announces both values.
        m_refreshing = false;
        if (!m_closed)
            setLoading(false, 100);
    });
    connect(m_handle, &WebViewHandle::failed, this, [this](const QString &description) {
        novelLog(QStringLiteral("========web error: ") + description);
        m_refreshing = false;
        if (!m_closed)
            setLoading(false, 0);
    });
    emit changed();
}

void NovelWebState::setLoading(bool loading, int progress)
{
    m_loading = loading;
    m_progress = progress;
    emit changed();
}

void NovelWebState::back()
{
    if (m_handle && m_handle->canGoBack())
        m_handle->goBack();
}

void NovelWebState::reload()
{
    if (m_handle)
        m_handle->reload();
}

void NovelWebState::pullToRefresh()
{
    if (m_closed || m_refreshing)
        return;
    // Without a running engine no finish or failure report would clear the flag, so it is not
    // raised.
    if (!m_handle || !WebEngineSupport::available()) {
        // No view to reload (the engine is not running here).
        reload();
        return;
    }
    m_refreshing = true;
    emit changed();
    reload();
}

void NovelWebState::close()
{
    m_closed = true;
    m_refreshing = false;
}

} // namespace yj::novels
