#pragma once

#include "platform/Controller.h"
#include "platform/controllers/PendingRemovals.h"
#include "sources/common/RowListModel.h"
#include "sources/records/ApiSource.h"
#include "sources/records/WebSource.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

namespace yj {

// The local sources tab: the API and web sources stored on the device, their
// copy to the clipboard, their deletion, and the publishing of all of them as
// one subscription. Registered by the hub in its route's scope; the add and
// publish dialogs find it by type.
class LocalSourcesController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    // Rows {name, leixing}: 0 an API source, 1 a web source; API sources first.
    Q_PROPERTY(yj::RowListModel *sourceItems READ sourceItems CONSTANT)
    Q_PROPERTY(QString publishName READ publishName WRITE setPublishName NOTIFY publishNameChanged)
    Q_PROPERTY(QString publishEmail READ publishEmail WRITE setPublishEmail NOTIFY publishEmailChanged)
    Q_PROPERTY(bool publishing READ publishing NOTIFY publishingChanged)

public:
    static constexpr int PublishSeconds = 5;
    static constexpr auto AddApiSourceDialogPage = "qrc:/Yunjian/Sources/local/AddApiSourceDialog.qml";
    static constexpr auto GenerateDialogPage = "qrc:/Yunjian/Sources/local/GenerateSubscriptionDialog.qml";
    static constexpr auto ResultDialogPage = "qrc:/Yunjian/Sources/local/PublishResultDialog.qml";

    explicit LocalSourcesController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    // A confirmed deletion whose row is still leaving runs now.
    void close() override { m_removals.runAll(); }

    QCoro::Task<void> reloadLocalSources();
    // The item's rows as one compact JSON array, on the clipboard.
    QCoro::Task<void> copySourceAsJson(QString name, int leixing);
    // Deletes the item's rows, leaves for "/" when no source is left, reloads.
    QCoro::Task<void> deleteLocalSource(QString name, int leixing);
    // Asks "删除本地源" and answers deleteAnswered. On "删除" it deletes at
    // once, or, when the row leaves the list first, once the page reports
    // the row gone (finishDelete). Gives whether it was confirmed.
    QCoro::Task<bool> confirmAndDelete(QString name, int leixing, bool rowLeavesFirst = false);
    QCoro::Task<void> publishSubscription();

    // The document that publishing sends: {dyname, dyzuozhe, apiyuan, zhanyuan}.
    nlohmann::ordered_json publishDocument() const;

    Q_INVOKABLE void copyItem(int row);
    // The row was swiped away: asks, then answers deleteAnswered(name,
    // leixing, yes); on yes the row leaves and then calls finishDelete.
    Q_INVOKABLE void requestDelete(int row);
    Q_INVOKABLE void finishDelete(const QString &name, int leixing);
    Q_INVOKABLE void openAddApiSourceDialog(bool firstRun);
    Q_INVOKABLE void openGenerateDialog();
    Q_INVOKABLE void publish() { publishSubscription(); }

    RowListModel *sourceItems() { return &m_items; }
    const QList<ApiSource> &apiRows() const { return m_apiRows; }
    const QList<WebSource> &webRows() const { return m_webRows; }
    QString publishName() const { return m_publishName; }
    QString publishEmail() const { return m_publishEmail; }
    bool publishing() const { return m_publishing; }
    void setPublishName(const QString &v);
    void setPublishEmail(const QString &v);

signals:
    void publishNameChanged();
    void publishEmailChanged();
    void publishingChanged();
    void deleteAnswered(const QString &name, int leixing, bool deleted);
    // A reload finished (tests, and pages that wait for the first fill).
    void reloaded();

private:
    void setPublishing(bool v);

    RowListModel m_items{{"name", "leixing"}};
    QList<ApiSource> m_apiRows;
    QList<WebSource> m_webRows;
    QString m_publishName;
    QString m_publishEmail;
    bool m_publishing = false;
    quint64 m_reloadGeneration = 0;
    PendingRemovals m_removals;
};

} // namespace yj
