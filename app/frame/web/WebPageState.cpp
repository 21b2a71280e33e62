/*
 * Keeps one page's loading state and passes load orders to a WebViewHandle, whose signals bring
 * the view's reports back. open() wires four of those reports to set(), which stores progress,
 * loading and failed and announces them with one signal. close() is final, so another page needs a
 * new WebPageState. The address rule and the script that imposes a theme on a page stand beside
 * it.
 */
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
    // Passing 99 ends loading without waiting for the finish report: 100 clears the flag, 40
    // leaves it as it was. A late 60 after an error changes the number but keeps failed set.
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
    // The reset comes before load(), which emits loadRequested at once; reports raised during that
    // call would otherwise be overwritten.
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
        // The handle lives on until the event loop deletes it, so its reports are cut off here.
        // The pointer is null before changed() goes out, and bindings then read hasView as false.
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

// Original conditions stay in a WeakMap on the page's window, so a run with the other theme starts
// from them and not from its own rewrite. With dark true, "(prefers-color-scheme: dark) and
// (min-width: 600px)" becomes "(min-width: 0px) and (min-width: 600px)", leaving the width to
// decide. The listeners are added once and read state.dark when they fire, so they apply the
// latest theme.
QString WebEngineSupport::colorSchemeScript(bool dark)
{
    // Each media condition on the colour scheme is rewritten into one that
    // holds (or not) for the chosen theme, the original kept to rewrite it
    // again; sheets of another origin cannot be read and keep theirs.
    static const QString script = QStringLiteral(R"js(
(function (dark) {
    var state = window.__yjScheme || (window.__yjScheme = { originals: new WeakMap() });
    state.dark = dark;
    var holds = '(min-width: 0px)', fails = '(max-width: 0px)';
    function rewrite(media) {
        if (!media) return;
        var original = state.originals.get(media);
        if (original === undefined) {
            original = media.mediaText;
            if (!/prefers-color-scheme/i.test(original)) return;
            state.originals.set(media, original);
        }
        media.mediaText = original.replace(/\(\s*prefers-color-scheme\s*:\s*(dark|light)\s*\)/gi, function (m, scheme) {
            return (scheme.toLowerCase() === 'dark') === state.dark ? holds : fails;
        });
    }
    function walk(rules) {
        for (var i = 0; rules && i < rules.length; ++i) {
            var rule = rules[i];
            if (rule.media) rewrite(rule.media);
            var inner;
            try { inner = rule.cssRules || (rule.styleSheet && rule.styleSheet.cssRules); } catch (e) { inner = null; }
            if (inner) walk(inner);
        }
    }
    function apply() {
        if (document.documentElement)
            document.documentElement.style.colorScheme = state.dark ? 'dark' : 'light';
        var sheets = document.styleSheets;
        for (var i = 0; i < sheets.length; ++i) {
            rewrite(sheets[i].media);
            var rules;
            try { rules = sheets[i].cssRules; } catch (e) { rules = null; }
            walk(rules);
        }
    }
    apply();
    if (!state.listening) {
        state.listening = true;
        window.addEventListener('load', apply);
        document.addEventListener('DOMContentLoaded', apply);
    }
})(%1);
)js");
    return script.arg(dark ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace yj
