#pragma once

// Opening an address in another application (the system browser).
//
// The opener is injectable: the application uses DesktopLinkOpener
// (QDesktopServices, http and https only); tests install a recording fake
// with ExternalLinkOpener::setCurrent so that no browser is ever launched.

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace yj {

class ExternalLinkOpener {
public:
    virtual ~ExternalLinkOpener() = default;

    // Whether another application can open the address.
    virtual bool canOpen(const QUrl &url) const = 0;
    // Opens it there; true when the platform accepted it.
    virtual QCoro::Task<bool> open(const QUrl &url) = 0;

    // The opener in use; DesktopLinkOpener unless a test installed another.
    static ExternalLinkOpener &current();
    // Installs an opener (not owned); nullptr restores the desktop opener.
    static void setCurrent(ExternalLinkOpener *opener);
};

class DesktopLinkOpener : public ExternalLinkOpener {
public:
    bool canOpen(const QUrl &url) const override;
    QCoro::Task<bool> open(const QUrl &url) override;
};

// Opens the address in another application. When none can open it, logs
// "Could not launch " + the address and gives false; otherwise gives the
// platform's answer.
QCoro::Task<bool> openExternalLink(const QString &url);

// The in-app web page's "open elsewhere" action: opens a non-empty address
// that another application can open; does nothing otherwise. Never fails.
QCoro::Task<void> openInExternalApp(const QString &url);

} // namespace yj
