#pragma once

#include "novels/sources/web/NovelWebState.h"

namespace yj::novels {

// The catalogue page (route "store"): opens the community catalogue, refuses
// every navigation to a "yuedu" or "legado" address and offers the import of
// its "src=" link; the address field opens http and https addresses only
// (a bare host over http) and, once it shows an address, follows the page.
// The base is named in full: Qt 6.4's type registrar finds a base class
// only by its qualified name, and QML tools would not see its members.
class SourceImportWebState : public yj::novels::NovelWebState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString addressText READ addressText WRITE setAddressText NOTIFY addressChanged)
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)

public:
    explicit SourceImportWebState(QObject *parent = nullptr);

    // The page opened: the view loads the community page.
    Q_INVOKABLE void start();
    // The address field's "go".
    Q_INVOKABLE void submitAddress();

    QString addressText() const { return m_addressText; }
    void setAddressText(const QString &text);
    QString address() const { return m_address; }

signals:
    void addressChanged();

protected:
    void pageStarted(const QString &address) override;

private:
    bool decideNavigation(const QString &address);

    QString m_addressText;
    QString m_address;
    QString m_refused; // the import link refused last
};

// The community catalogue's address as the configuration left it.
QString communityPageLink();

} // namespace yj::novels
