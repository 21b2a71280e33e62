/*
 * Runs the import page's three ways in: a typed link, the recommended link and the clipboard. The
 * link and clipboard actions are coroutines that clear the log, raise the running count, wait for
 * the outcome, write its lines and lower the count again. Clipboard text that starts with "http"
 * is handed on to the link import, so the two can nest. After each wait a QPointer tells whether
 * the page object still exists; if it does not, the coroutine ends without touching a member.
 */
#include "novels/sources/BookSourceImportState.h"

#include "frame/config/ConfigGlobals.h"
#include "novels/core/NovelError.h"
#include "novels/importer/SourceImport.h"
#include "platform/overlays/DialogService.h"
#include "sources/common/ClipboardText.h"

#include <QPointer>
#include <QUrl>

namespace yj::novels {

QString recommendedSourcesUrl() { return ConfigGlobals::instance().novelLinks().recommendedSourcesUrl; }

BookSourceImportState::BookSourceImportState(QObject *parent) : QObject(parent) {}

void BookSourceImportState::setSourceLinkField(const QString &text)
{
    if (text == m_link)
        return;
    m_link = text;
    emit sourceLinkFieldChanged();
}

void BookSourceImportState::clearLog()
{
    m_log.clear();
    emit changed();
}

void BookSourceImportState::appendLog(const QString &text)
{
    m_log += text;
    emit changed();
}

void BookSourceImportState::begin()
{
    // A count and not a flag, because a clipboard import may run a link import inside it: the
    // count goes 1, 2, 1, 0 and `busy` stays true throughout.
    ++m_running;
    emit changed();
}

void BookSourceImportState::end()
{
    m_running = qMax(0, m_running - 1);
    emit changed();
    // Emitted per finished operation, so a clipboard import that turns into a link import emits it
    // twice.
    emit importFinished();
}

void BookSourceImportState::importAction()
{
    if (m_link.trimmed().isEmpty())
        showHelpDialog();
    else
        importFromLink();
}

void BookSourceImportState::importRecommendedAction()
{
    setSourceLinkField(recommendedSourcesUrl());
    // The returned task is not awaited: a QCoro task starts at once and runs on by itself.
    importFromLink();
}

QCoro::Task<void> BookSourceImportState::importFromLink()
{
    QPointer<BookSourceImportState> self(this);
    // A copy, since the field can be edited during the download and the log must name the link
    // that was fetched.
    const QString link = m_link;
    clearLog();
    begin();
    // The namespace is spelled out because the plain name would find this member function.
    const SourceImportOutcome outcome = co_await novels::importFromLink(link);
    if (!self)
        co_return;
    // Independent of the error test below: a download that succeeds but yields an error logs both
    // lines.
    if (outcome.fetched)
        appendLog(QStringLiteral("网络请求成功->") + link + QLatin1Char('\n'));
    if (outcome.error)
        appendLog(QStringLiteral("网络请求异常->") + link + QLatin1Char('\n') + *outcome.error + QLatin1Char('\n'));
    else
        appendLog(outcome.importLog);
    end();
}

void BookSourceImportState::importText(const QString &text)
{
    const SourceImportOutcome outcome = novels::importText(text);
    // The failure leaves as an exception; importFromClipboard() turns it into a log line.
    if (outcome.error)
        throw NovelError(*outcome.error);
    appendLog(outcome.importLog);
}

QCoro::Task<void> BookSourceImportState::importFromClipboard()
{
    QPointer<BookSourceImportState> self(this);
    clearLog();
    begin();
    const std::optional<QString> text = co_await readClipboardText();
    if (!self)
        co_return;
    try {
        if (!text)
            throw NovelError(QStringLiteral("剪切板没有文本"));
        // The test is on the text as it is: a blank in front is no link.
        if (text->startsWith(QLatin1String("http"))) {
            setSourceLinkField(*text);
            co_await importFromLink();
            if (!self)
                co_return;
        } else {
            importText(*text);
        }
    } catch (const std::exception &e) {
        appendLog(QStringLiteral("剪切板解析异常->\n") + errorText(e) + QLatin1Char('\n'));
    }
    end();
}

QCoro::Task<void> BookSourceImportState::showHelpDialog()
{
    QPointer<BookSourceImportState> self(this);
    const QUrl page(QString::fromLatin1(HelpDialogPage));
    const QString answer = co_await DialogService::instance().open(page);
    // An empty answer ends here and leaves the field as it was.
    if (!self || answer.isEmpty())
        co_return;
    if (answer == QLatin1String("use")) {
        setSourceLinkField(recommendedSourcesUrl());
        importFromLink();
    }
    emit changed();
}

} // namespace yj::novels
