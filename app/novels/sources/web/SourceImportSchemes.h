#pragma once

// The book-source catalogue's import links ("yuedu:" and "legado:") as
// schemes of the web engine, so that their navigations reach the catalogue
// page's decision (which refuses them and offers the import) instead of being
// blocked as unknown. Only the host and the web engine's check include this
// (they link the engine; the application does not).
//
// registerSourceImportSchemes: before the engine is initialised and before
// the application object exists. installSourceImportSchemeHandlers: the
// profile hook (WebEngineSupport::setProfileHook); its handler refuses every
// request, since the page never lets such a navigation through.

#include <QObject>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace yj::novels {

inline void registerSourceImportSchemes()
{
    for (const char *name : {"yuedu", "legado"}) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

inline void installSourceImportSchemeHandlers(QObject *profileObject)
{
    auto *profile = qobject_cast<QQuickWebEngineProfile *>(profileObject);
    if (!profile)
        return;
    for (const char *name : {"yuedu", "legado"}) {
        if (!profile->urlSchemeHandler(name))
            profile->installUrlSchemeHandler(name, new RefusingSchemeHandler(profile));
    }
}

} // namespace yj::novels
