/*
 * Drives the source manager page on top of a list model that holds the rows and their ticks. Bulk
 * actions read the ticked ids from the model, write to the database and reload, so the list shows
 * what is stored. Batch validation runs as a coroutine that shares a run flag with this object;
 * stopping or destroying the page lowers the flag, and the batch ends before its next source. The
 * counts are computed from the model, so tick changes must be followed by `changed` for the page
 * to read them again.
 */
#include "novels/sources/BookSourceManagerState.h"

#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/SourceImport.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "sources/common/ClipboardText.h"

#include <QPointer>

namespace yj::novels {

BookSourceManagerState::BookSourceManagerState(QObject *parent) : QObject(parent) {}

BookSourceManagerState::~BookSourceManagerState()
{
    // A batch of a page that is gone ends after the source under way.
    m_runFlag->running = false;
}

void BookSourceManagerState::start()
{
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the end of this statement, long
    // before the delay is over.
    [](QPointer<BookSourceManagerState> self) -> QCoro::Task<void> {
        co_await Clock::delay(FirstLoadDelayMs);
        if (self)
            self->reloadSources();
    }(this);
}

void BookSourceManagerState::reloadSources(const QString &filter)
{
    OptText used;
    // Trimming only decides whether the filter is blank; a filter in use is passed on with its
    // blanks.
    if (!filter.trimmed().isEmpty())
        used = filter;
    m_loading = true;
    emit changed();
    try {
        m_model.replace(NovelDatabase::instance().loadSources(used));
    } catch (const std::exception &e) {
        novelLog(QStringLiteral("书源读取失败 ") + errorText(e));
        // A failed read shows an empty list in place of the old rows.
        m_model.replace({});
    }
    m_loading = false;
    emit changed();
}

void BookSourceManagerState::clearFilter()
{
    setFilterText(QString());
    reloadSources();
}

void BookSourceManagerState::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    emit filterTextChanged();
}

QString BookSourceManagerState::selectAllText() const
{
    return QStringLiteral("全选 (%1/%2)").arg(selectedCount()).arg(sourceCount());
}

void BookSourceManagerState::setSelected(int row, bool selected)
{
    // Setting a tick to the value it has, or a row out of range, sends no notice.
    if (m_model.setSelected(row, selected))
        emit changed();
}

void BookSourceManagerState::setAllSelected(bool selected)
{
    // The second argument is the old tick, which only invertSelection() needs. The select actions
    // replace the whole selection and do not add to it.
    m_model.selectWhere([selected](const BookSourceBean &, bool) { return selected; });
    emit changed();
}

void BookSourceManagerState::invertSelection()
{
    m_model.selectWhere([](const BookSourceBean &, bool was) { return !was; });
    emit changed();
}

void BookSourceManagerState::selectDisabled()
{
    m_model.selectWhere([](const BookSourceBean &s, bool) { return !s.enabled; });
    emit changed();
}

void BookSourceManagerState::selectEnabled()
{
    m_model.selectWhere([](const BookSourceBean &s, bool) { return s.enabled; });
    emit changed();
}

void BookSourceManagerState::setSourceEnabled(int row, bool enabled)
{
    // A source without an id has no database row to update, so its switch is ignored.
    if (row < 0 || row >= m_model.size() || !m_model.at(row).id)
        return;
    const qint64 id = *m_model.at(row).id;
    // Only this row is changed and no reload follows, so the ticks of the other rows survive.
    m_model.setEnabled(row, enabled);
    try {
        NovelDatabase::instance().setSourceEnabled(id, enabled);
    } catch (const std::exception &e) {
        novelLog(QStringLiteral("书源启用状态保存失败 ") + errorText(e));
        showTextToast(QStringLiteral("保存失败: ") + errorText(e));
    }
}

void BookSourceManagerState::enableSelected(bool enabled)
{
    const QList<qint64> ids = m_model.selectedIds();
    if (ids.isEmpty())
        return;
    try {
        NovelDatabase::instance().setSourcesEnabled(ids, enabled);
    } catch (const std::exception &e) {
        showTextToast(QStringLiteral("保存失败: ") + errorText(e));
    }
    // Reached after a failure too, so the rows again match the database. The reload also drops the
    // ticks.
    reloadSources();
}

void BookSourceManagerState::deleteSelected()
{
    const QList<qint64> ids = m_model.selectedIds();
    if (ids.isEmpty())
        return;
    try {
        NovelDatabase::instance().deleteSources(ids);
    } catch (const std::exception &e) {
        // The deletes run in one transaction: nothing was removed.
        novelLog(QStringLiteral("书源删除失败 ") + errorText(e));
        showTextToast(QStringLiteral("删除失败: ") + errorText(e));
    }
    reloadSources();
}

void BookSourceManagerState::validateSelected()
{
    const QList<qint64> ids = m_model.selectedIds();
    // One batch at a time: all batches of this page share one run flag, and a second start would
    // raise it again after a stop.
    if (ids.isEmpty() || m_validating)
        return;
    runValidation(ids);
}

QCoro::Task<void> BookSourceManagerState::runValidation(QList<qint64> ids)
{
    // The batch can outlive the page, so each use of a member after the wait goes through this
    // pointer.
    QPointer<BookSourceManagerState> self(this);
    m_validating = true;
    emit changed();
    // A copy of the shared pointer keeps the flag alive for the batch when the page, the other
    // owner, is destroyed.
    const std::shared_ptr<ValidationRunFlag> flag = m_runFlag;
    // Called before each source; for a page that is gone it does nothing.
    const std::function<void(const QString &)> report = [self](const QString &status) {
        if (!self)
            return;
        self->m_validationStatus = status;
        emit self->changed();
    };
    co_await validateSources(flag, ids, report);
    if (!self)
        co_return;
    m_validating = false;
    emit changed();
    showTextToast(QStringLiteral("校验完成"));
    // Failed sources were disabled in the database only, so the reload is what makes their
    // switches show it.
    reloadSources();
    emit validationFinished();
}

void BookSourceManagerState::stopValidation()
{
    // `validating` stays true until the batch has really ended, which keeps a new one from
    // starting meanwhile. The loop tests the flag before it reports, so no later progress text
    // replaces the stopping text.
    m_runFlag->running = false;
    m_validationStatus = QStringLiteral("停止中...");
    emit changed();
}

void BookSourceManagerState::runMoreAction(int value)
{
    switch (value) {
    case 0:
        enableSelected(true);
        break;
    case 1:
        enableSelected(false);
        break;
    case 2:
        validateSelected();
        break;
    case 3:
        deleteSelected();
        break;
    case 4:
        selectDisabled();
        break;
    case 5:
        selectEnabled();
        break;
    // Any other value is ignored.
    default:
        break;
    }
}

void BookSourceManagerState::showSourceMenu(qreal x, qreal y, int row)
{
    if (row < 0 || row >= m_model.size() || !m_model.at(row).id)
        return;
    // The id is kept and not the row, so a reload while the menu is open cannot make the choice
    // hit another source. An id of 0 or more also means the menu is open.
    m_menuSourceId = *m_model.at(row).id;
    m_menuPosition = QPointF(x, y);
    emit menuChanged();
}

void BookSourceManagerState::closeMenu()
{
    if (m_menuSourceId < 0)
        return;
    m_menuSourceId = -1;
    emit menuChanged();
}

void BookSourceManagerState::chooseMenuItem(int value)
{
    // Read first, because closeMenu() resets it to -1.
    const qint64 id = m_menuSourceId;
    closeMenu();
    if (id < 0)
        return;
    if (value == 0)
        validateOneSource(id);
    else if (value == 1)
        copySourceToClipboard(id);
}

QCoro::Task<void> BookSourceManagerState::validateOneSource(qint64 id)
{
    // Unlike the batch, this only reports the result and leaves the source enabled when it fails.
    // No member is used after the wait, so no pointer guard is needed.
    bool passed = false;
    try {
        std::optional<Json> map = NovelDatabase::instance().sourceAsJson(id);
        if (!map)
            throw NovelError(QStringLiteral("书源不存在:") + QString::number(id));
        const BookSourceBean source = BookSourceBean::fromMap(*map);
        const ImportProgress silent;
        passed = co_await validateBookSource(source, silent);
    } catch (const std::exception &e) {
        // An error shows nothing.
        novelLog(QStringLiteral("书源校验异常 ") + errorText(e));
        co_return;
    }
    showTextToast(passed ? QStringLiteral("校验成功") : QStringLiteral("可能失效了"));
}

QCoro::Task<void> BookSourceManagerState::copySourceToClipboard(qint64 id)
{
    QString text;
    try {
        text = sourceJsonText(id);
    } catch (const std::exception &e) {
        novelLog(QStringLiteral("书源导出失败 ") + errorText(e));
        showTextToast(QStringLiteral("复制失败: ") + errorText(e));
        // Leaves before the clipboard is written, so a failed export keeps its old content.
        co_return;
    }
    co_await writeClipboardText(text);
    showTextToast(QStringLiteral("已复制"));
}

} // namespace yj::novels
