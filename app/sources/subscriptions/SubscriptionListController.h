#pragma once

#include "platform/Controller.h"
#include "platform/controllers/PendingRemovals.h"
#include "sources/common/RowListModel.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// The subscriptions tab: the stored subscriptions, the copy of an address and
// the deletion of a subscription. Registered by the hub in its route's scope.
class SubscriptionListController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    // Rows {dyname, dyurl, dyzz}, in stored order.
    Q_PROPERTY(yj::RowListModel *subscriptions READ subscriptions CONSTANT)

public:
    static constexpr auto AddDialogPage = "qrc:/Yunjian/Sources/subscriptions/AddSubscriptionDialog.qml";

    explicit SubscriptionListController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    // A confirmed deletion whose card is still leaving runs now.
    void close() override { m_removals.runAll(); }

    QCoro::Task<void> reloadSubscriptions();
    // Deletes the subscription, leaves for "/" when no source is left,
    // reloads the list and shows "删除成功".
    QCoro::Task<void> deleteSubscription(QString dyurl);
    // Asks "删除订阅" and answers deleteAnswered. On "删除" it deletes at
    // once, or, when the card leaves the list first, once the page reports
    // the card gone (finishDelete). Gives whether it was confirmed.
    QCoro::Task<bool> confirmAndDelete(QString dyname, QString dyurl, bool cardLeavesFirst = false);

    Q_INVOKABLE void copyAddress(int row);
    // The card was swiped away: asks, then answers deleteAnswered(dyurl,
    // yes); on yes the card leaves and then calls finishDelete.
    Q_INVOKABLE void requestDelete(int row);
    Q_INVOKABLE void finishDelete(const QString &dyurl) { m_removals.run(dyurl); }
    Q_INVOKABLE void openAddDialog(bool firstRun);

    RowListModel *subscriptions() { return &m_rows; }

signals:
    void deleteAnswered(const QString &dyurl, bool deleted);
    void reloaded();

private:
    RowListModel m_rows{{"dyname", "dyurl", "dyzz"}};
    quint64 m_generation = 0;
    PendingRemovals m_removals;
};

} // namespace yj
