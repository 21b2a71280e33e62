#pragma once

#include "platform/Controller.h"
#include "platform/controllers/PendingRemovals.h"
#include "sources/common/RowListModel.h"
#include "sources/records/ParseInterface.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// The parse interfaces tab: the rows of `jiexisetting` followed by the rows
// of `bendijiexi`, each carrying the table it came from, their details and
// their deletion. Registered by the hub in its route's scope.
class ParseInterfaceListController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    // Rows {bianma, zhuurl, beiurl, origin}: origin "remote" or "user".
    Q_PROPERTY(yj::RowListModel *interfaces READ interfaces CONSTANT)

public:
    static constexpr auto AddDialogPage = "qrc:/Yunjian/Sources/parsing/ParseInterfaceDialog.qml";
    static inline const QString RemoteOrigin = QStringLiteral("remote");
    static inline const QString UserOrigin = QStringLiteral("user");

    explicit ParseInterfaceListController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    // A confirmed deletion whose card is still leaving runs now.
    void close() override { m_removals.runAll(); }
    QCoro::Task<void> reloadParseInterfaces();
    // A remote row: every `jiexisetting` row of its code. A user row: the
    // `bendijiexi` rows with its code, main and backup address. Then the
    // reload and "删除成功".
    QCoro::Task<void> deleteParseInterface(ParseInterface row, QString origin);
    // Asks "删除解析" and answers deleteAnswered. On "删除" it deletes at
    // once, or, when the card leaves the list first, once the page reports
    // the card gone (finishDelete). Gives whether it was confirmed.
    QCoro::Task<bool> confirmAndDelete(int row, bool cardLeavesFirst = false);

    // The card was swiped away: asks, then answers deleteAnswered(row, yes);
    // on yes the card leaves and then calls finishDelete.
    Q_INVOKABLE void requestDelete(int row) { confirmAndDelete(row, true); }
    Q_INVOKABLE void finishDelete(int row) { m_removals.run(QString::number(row)); }
    // The details dialog "解析接口" with both addresses masked.
    Q_INVOKABLE void showDetails(int row);
    Q_INVOKABLE void openAddDialog();

    // "接口1: " + mask of zhuurl, an empty line, "接口2: " + mask of beiurl.
    static QString detailsText(const ParseInterface &row);

    RowListModel *interfaces() { return &m_rows; }

signals:
    void deleteAnswered(int row, bool deleted);
    void reloaded();

private:
    RowListModel m_rows{{"bianma", "zhuurl", "beiurl", "origin"}};
    quint64 m_generation = 0;
    PendingRemovals m_removals;
};

} // namespace yj
