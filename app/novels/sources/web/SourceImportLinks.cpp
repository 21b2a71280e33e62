/*
 * Recognises the catalogue's import links, takes the source address out of them and leads the user
 * through the import. A captured link goes to the question dialog, whose answer decides whether
 * the progress dialog runs the import with or without validation.
 */
#include "novels/sources/web/SourceImportLinks.h"

#include "novels/core/NovelLog.h"
#include "novels/sources/web/ImportProgressState.h"
#include "platform/overlays/DialogService.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <QUrl>

namespace yj::novels {

namespace {
const QString VerifyDialogPage = QStringLiteral("qrc:/Yunjian/Novels/sources/web/ImportVerifyDialog.qml");
const QString ProgressDialogPage = QStringLiteral("qrc:/Yunjian/Novels/sources/web/ImportProgressDialog.qml");
} // namespace

bool isSourceImportLink(const QString &address)
{
    // A case-sensitive prefix test without the colon: "yuedu:x" and "yueduabc" both match.
    for (const char *scheme : SourceImportSchemes)
        if (address.startsWith(QLatin1String(scheme)))
            return true;
    return false;
}

std::optional<QString> captureImportLink(const QString &address)
{
    static const QRegularExpression src(QStringLiteral("src=([^&]*)"));
    const QRegularExpressionMatch m = src.match(address);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

QCoro::Task<void> askImportFromWebLink(std::optional<QString> link)
{
    if (!link)
        co_return;
    novelLog(QStringLiteral("webView import: ") + *link);
    const QString question = QStringLiteral("请选择是否校验导入。(只有单个书源才能校验，多个书源不校验直接导入)");
    QVariantMap arguments;
    arguments.insert(QStringLiteral("title"), QStringLiteral("导入书源"));
    arguments.insert(QStringLiteral("message"), *link + QStringLiteral(" \n\n ") + question);
    // The dialog shows the two apart, so that a long link cannot push the
    // question and the buttons off the screen.
    arguments.insert(QStringLiteral("link"), *link);
    arguments.insert(QStringLiteral("question"), question);
    const QUrl page(VerifyDialogPage);
    const QString answer = co_await DialogService::instance().open(page, arguments);
    // Any answer other than "not" or "check" ends here without an import.
    if (answer == QLatin1String("not"))
        co_await openImportProgress(*link, false);
    else if (answer == QLatin1String("check"))
        co_await openImportProgress(*link, true);
}

QCoro::Task<void> openImportProgress(QString link, bool verify)
{
    auto *state = new ImportProgressState;
    // The state has no parent, so the QML engine could otherwise claim and collect it; this
    // coroutine deletes it instead.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    // Started before the dialog opens; the state keeps the latest report, so an early one is not
    // lost to the dialog.
    state->start(link, verify);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("title"), QStringLiteral("导入书源"));
    arguments.insert(QStringLiteral("progress"), QVariant::fromValue<QObject *>(state));
    const QUrl page(ProgressDialogPage);
    co_await DialogService::instance().open(page, arguments);
    // Closed: later reports are dropped, the import goes on.
    state->close();
    // Deferred, so that bindings still running in this turn of the event loop keep a live object.
    state->deleteLater();
}

} // namespace yj::novels
