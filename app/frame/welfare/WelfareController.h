#pragma once

#include "frame/web/WebPageState.h"
#include "frame/welfare/WelfareItems.h"
#include "platform/Controller.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace yj {


// The welfare tab's state: the list under the service base address
// ("web/"), and the open entry with its web page state. It lives as long as
// the process, so the open entry survives tab switches.
class WelfareController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QString listState READ listState NOTIFY listChanged)
    Q_PROPERTY(QVariantList items READ itemsVariant NOTIFY listChanged)
    Q_PROPERTY(QString contact READ contact CONSTANT)
    Q_PROPERTY(QString entryUrl READ entryUrl NOTIFY entryChanged)
    Q_PROPERTY(QString entryTitle READ entryTitle NOTIFY entryChanged)
    Q_PROPERTY(yj::WebPageState *detail READ detail NOTIFY entryChanged)

public:
    // The list request's time-out, connect and receive.
    static constexpr int ListTimeoutSeconds = 15;

    explicit WelfareController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    // "loading", "loaded", "empty" or "failed".
    QString listState() const { return m_state; }
    const std::vector<WelfareItem> &items() const { return m_items; }
    QVariantList itemsVariant() const;
    QString contact() const;
    // The failure message of the last load, for the log.
    QString lastError() const { return m_lastError; }

    QCoro::Task<void> loadWelfareItems();
    Q_INVOKABLE void reloadWelfareItems() { loadWelfareItems(); }
    Q_INVOKABLE void openWelfareItem(const QString &url, const QString &name);
    Q_INVOKABLE void reloadWelfareDetail();
    Q_INVOKABLE void closeWelfareDetail();

    QString entryUrl() const { return m_entryUrl; }
    QString entryTitle() const { return m_entryTitle; }
    WebPageState *detail() const { return m_detail; }

    // 4 columns above 640 logical pixels of the page's own width, else 3.
    Q_INVOKABLE static int columnsFor(qreal pageWidth) { return pageWidth > 640 ? 4 : 3; }

    // Tests shorten the time-out they wait for.
    static void setListTimeoutMsForTests(int ms) { s_listTimeoutMs = ms; }

signals:
    void listChanged();
    void entryChanged();

private:
    void setList(const QString &state, std::vector<WelfareItem> items);

    QString m_state = QStringLiteral("loading");
    std::vector<WelfareItem> m_items;
    QString m_lastError;
    quint64 m_generation = 0;
    QString m_entryUrl;
    QString m_entryTitle;
    WebPageState *m_detail = nullptr;
    static inline int s_listTimeoutMs = ListTimeoutSeconds * 1000;
};

} // namespace yj
