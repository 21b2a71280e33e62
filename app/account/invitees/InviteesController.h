#pragma once

#include "account/invitees/InviteeListModel.h"
#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// The invitees page's state (route scope): the last list received and the
// loading flag. Its requests have the account time-outs and are not reported
// to the error endpoint; an answer that is no longer the newest, or that
// arrives after the page closed, changes nothing.
class InviteesController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(yj::InviteeListModel *invitees READ invitees CONSTANT)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)

public:
    explicit InviteesController(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    InviteeListModel *invitees() { return &m_model; }
    QString userName() const { return m_userName; }

    // The page opened for that user: the first load starts.
    Q_INVOKABLE void begin(const QString &userName);
    // Pull-to-refresh.
    Q_INVOKABLE void reload() { loadInvitees(); }
    QCoro::Task<void> loadInvitees();

signals:
    void loadingChanged();
    void userNameChanged();

private:
    void setLoading(bool v);

    InviteeListModel m_model;
    QString m_userName;
    bool m_loading = true;
    quint64 m_generation = 0;
};

} // namespace yj
