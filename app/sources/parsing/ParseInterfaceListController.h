#pragma once

#include "platform/Controller.h"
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
    QCoro::Task<void> reloadParseInterfaces();
    // A remote row: every `jiexisetting` row of its code. A user row: the
    // `bendijiexi` rows with its code, main and backup address. Then the
    // reload and "删除成功".
    QCoro::Task<void> deleteParseInterface(ParseInterface row, QString origin);
    QCoro::Task<bool> confirmAndDelete(int row);

    Q_INVOKABLE void requestDelete(int row) { confirmAndDelete(row); }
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
};

} // namespace yj
