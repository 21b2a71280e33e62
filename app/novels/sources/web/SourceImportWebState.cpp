#include "novels/sources/web/SourceImportWebState.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/net/HttpClient.h"
#include "novels/core/NovelLog.h"
#include "novels/sources/web/SourceImportLinks.h"

#include <QRegularExpression>
#include <QUrl>

namespace yj::novels {

QString communityPageLink() { return ConfigGlobals::instance().novelLinks().communityUrl; }

SourceImportWebState::SourceImportWebState(QObject *parent) : NovelWebState(parent) {}

void SourceImportWebState::start()
{
    if (m_handle)
        return;
    createView([this](const QString &address) { return decideNavigation(address); });
    m_handle->load(communityPageLink());
}

bool SourceImportWebState::decideNavigation(const QString &address)
{
    if (!isSourceImportLink(address))
        return true;
    novelLog(address);
    askImportFromWebLink(captureImportLink(address));
    m_refused = address;
    return false;
}

void SourceImportWebState::pageStarted(const QString &address)
{
    if (!isSourceImportLink(address)) {
        // A field that shows an address shows the page's: after 后退 or a
        // link, not the one typed before.
        if (!m_addressText.isEmpty())
            setAddressText(address);
        return;
    }
    // The engine still reports the start of a navigation it was told to
    // refuse: that one was offered already, and the page never left.
    if (address == m_refused) {
        m_refused.clear();
        setLoading(false, 100);
        return;
    }
    novelLog(address);
    askImportFromWebLink(captureImportLink(address));
    m_handle->goBack();
}

void SourceImportWebState::setAddressText(const QString &text)
{
    if (text == m_addressText)
        return;
    m_addressText = text;
    emit addressChanged();
}

void SourceImportWebState::submitAddress()
{
    // A typed host without a scheme opens over http, as on the in-app web
    // page; text that names another scheme ("ftp://…", "mailto:…") stays
    // refused. A colon before a digit is a host's port, not a scheme.
    static const QRegularExpression namesScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
    const QString typed = m_addressText.trimmed();
    if (!typed.startsWith(QLatin1String("http")) && namesScheme.match(typed).hasMatch())
        return;
    const QString text = normalizeWebAddress(typed);
    if (text.isEmpty() || !m_handle || !HttpClient::isFetchable(QUrl(text)))
        return;
    m_address = text;
    m_addressText = text;
    emit addressChanged();
    setLoading(true, 0);
    m_handle->load(text);
}

} // namespace yj::novels
