#include "frame/web/WebPageState.h"

#include "frame/net/ExternalLinkOpener.h"

#include <QtDebug>

namespace yj {

QString normalizeWebAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("http")))
        return trimmed;
    return QStringLiteral("http://") + trimmed;
}

WebPageState::WebPageState(QObject *parent) : QObject(parent) {}

void WebPageState::open(const QString &address)
{
    if (m_closed)
        return;
    if (m_handle)
        m_handle->deleteLater();
    m_address = address;
    m_handle = new WebViewHandle(this);
    connect(m_handle, &WebViewHandle::started, this, [this](const QString &url) {
        if (m_closed)
            return;
        if (!m_logPrefix.isEmpty())
            qInfo().noquote() << m_logPrefix + QStringLiteral("开始加载") + url;
        set(0, true, false);
    });
    connect(m_handle, &WebViewHandle::progressed, this, [this](int p) {
        if (m_closed)
            return;
        set(p, p > 99 ? false : m_loading, m_failed);
    });
    connect(m_handle, &WebViewHandle::finished, this, [this] {
        if (!m_closed)
            set(100, false, m_failed);
    });
    connect(m_handle, &WebViewHandle::failed, this, [this](const QString &error) {
        if (m_closed)
            return;
        if (!m_logPrefix.isEmpty())
            qInfo().noquote() << m_logPrefix + QStringLiteral("加载失败: ") + error;
        set(m_progress, false, true);
    });
    set(0, true, false);
    m_handle->load(m_address);
}

void WebPageState::reload()
{
    if (m_closed || m_address.isEmpty())
        return;
    set(0, true, false);
    if (m_handle)
        m_handle->load(m_address);
}

void WebPageState::close()
{
    m_closed = true;
    if (m_handle) {
        m_handle->disconnect(this);
        m_handle->deleteLater();
        m_handle = nullptr;
    }
    emit changed();
}

void WebPageState::openExternally() const
{
    if (!m_address.isEmpty())
        openInExternalApp(m_address);
}

void WebPageState::set(int progress, bool loading, bool failed)
{
    m_progress = progress;
    m_loading = loading;
    m_failed = failed;
    emit changed();
}

} // namespace yj
