#pragma once

#include "novels/records/BookSource.h"
#include "novels/sources/SourceListModel.h"
#include "novels/sources/SourceValidation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace yj::novels {

// The book-source manager page's state: the listed sources with their ticks,
// the filter, the bulk actions, the batch validation and the row menu. Every
// change of rows ends with an unfiltered reload that clears the ticks.
class BookSourceManagerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(yj::novels::SourceListModel *model READ model CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(QString selectAllText READ selectAllText NOTIFY changed)
    Q_PROPERTY(bool validating READ validating NOTIFY changed)
    Q_PROPERTY(QString validationStatus READ validationStatus NOTIFY changed)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuChanged)
    Q_PROPERTY(QPointF menuPosition READ menuPosition NOTIFY menuChanged)

public:
    static constexpr int FirstLoadDelayMs = 1000;

    explicit BookSourceManagerState(QObject *parent = nullptr);
    ~BookSourceManagerState() override;

    // The page opened: the first load 1 s later.
    Q_INVOKABLE void start();
    // A blank filter lists everything; a filter is matched as plain text.
    Q_INVOKABLE void reloadSources(const QString &filter = QString());
    // The search field: submit, and its clear icon.
    Q_INVOKABLE void submitFilter() { reloadSources(m_filterText); }
    Q_INVOKABLE void clearFilter();

    // Ticks.
    Q_INVOKABLE void setSelected(int row, bool selected);
    Q_INVOKABLE void setAllSelected(bool selected);
    Q_INVOKABLE void invertSelection();
    Q_INVOKABLE void selectDisabled();
    Q_INVOKABLE void selectEnabled();

    // The row switch: stored at once.
    Q_INVOKABLE void setSourceEnabled(int row, bool enabled);

    // Bulk actions; each does nothing with nothing ticked.
    Q_INVOKABLE void enableSelected(bool enabled);
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void validateSelected();
    // "停止": the source under validation finishes, the batch ends.
    Q_INVOKABLE void stopValidation();
    // The "更多操作" menu by value (0 启用所选 … 5 选择所有启用).
    Q_INVOKABLE void runMoreAction(int value);

    // The row menu at the touch point, and its choice (0 校验书源, 1 复制到剪贴板).
    Q_INVOKABLE void showSourceMenu(qreal x, qreal y, int row);
    Q_INVOKABLE void chooseMenuItem(int value);
    Q_INVOKABLE void closeMenu();

    QCoro::Task<void> validateOneSource(qint64 id);
    QCoro::Task<void> copySourceToClipboard(qint64 id);

    SourceListModel *model() { return &m_model; }
    bool loading() const { return m_loading; }
    int selectedCount() const { return m_model.selectedCount(); }
    int sourceCount() const { return m_model.size(); }
    bool allSelected() const { return sourceCount() > 0 && selectedCount() == sourceCount(); }
    QString selectAllText() const;
    bool validating() const { return m_validating; }
    QString validationStatus() const { return m_validationStatus; }
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    bool menuOpen() const { return m_menuSourceId >= 0; }
    QPointF menuPosition() const { return m_menuPosition; }

signals:
    void changed();
    void filterTextChanged();
    void menuChanged();
    void validationFinished();

private:
    QCoro::Task<void> runValidation(QList<qint64> ids);

    SourceListModel m_model;
    bool m_loading = true;
    bool m_validating = false;
    QString m_validationStatus = QStringLiteral("loading");
    QString m_filterText;
    std::shared_ptr<ValidationRunFlag> m_runFlag = std::make_shared<ValidationRunFlag>();
    qint64 m_menuSourceId = -1;
    QPointF m_menuPosition;
};

} // namespace yj::novels
