/*
 * Lets a coroutine wait for a dialog that lives as a route on the root navigator's stack. ask()
 * and open() push the route, register a promise and a request under its id, and suspend in
 * waitFor(). answer() and dismiss() merely remove the route; the stackChanged handler set up in
 * the constructor then notices the missing id and completes the promise. Closing by any other path
 * therefore ends the wait in the same way.
 */
#include "platform/overlays/DialogService.h"

#include "platform/navigation/Navigator.h"

#include <QCoroFuture>
#include <QJSEngine>
#include <QPromise>
#include <QSet>

namespace yj {

namespace {
const QUrl StandardDialogPage(QStringLiteral("qrc:/Yunjian/Frame/views/StandardDialog.qml"));
}

DialogService &DialogService::instance()
{
    static DialogService *s = new DialogService;
    return *s;
}

DialogService *DialogService::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

DialogService::DialogService()
{
    // However the route goes (answer, back, replace-all), the waiting caller
    // learns of it: an open dialog whose route left the stack is finished.
    connect(&Navigator::instance(), &Navigator::stackChanged, this, [this] {
        if (m_open.isEmpty())
            return;
        QSet<int> onStack;
        for (const auto &r : Navigator::instance().stack())
            onStack.insert(int(r.id));
        // A copy of the keys, because the loop removes entries from m_open.
        const auto ids = m_open.keys();
        for (int id : ids) {
            if (onStack.contains(id))
                continue;
            m_open.remove(id);
            // take() gives an empty text when answer() stored nothing, which is how a dismissal
            // reaches the caller. The maps are cleared before finished is emitted, so its
            // listeners already see isOpen() as false.
            const QString button = m_answers.take(id);
            if (const auto waiter = m_waiters.take(id)) {
                waiter->addResult(button);
                waiter->finish();
            }
            emit finished(id, button);
        }
    });
}

QCoro::Task<QString> DialogService::waitFor(int id)
{
    // One promise per dialog: each caller waits for its own answer, however
    // many dialogs are open at once.
    const auto waiter = m_waiters.value(id);
    if (!waiter)
        co_return QString();
    QFuture<QString> answer = waiter->future();
    co_await answer;
    // A future can finish without a result, and result() must not be called on one; that case also
    // reads as dismissed.
    co_return answer.resultCount() > 0 ? answer.result() : QString();
}

void DialogService::addWaiter(int id)
{
    auto waiter = std::make_shared<QPromise<QString>>();
    waiter->start();
    m_waiters.insert(id, waiter);
}

QCoro::Task<QString> DialogService::ask(const QString &title, const QString &message, const QStringList &buttons,
                                        bool dismissible, const QStringList &styles)
{
    const QVariantMap args{{"title", title},
                           {"message", message},
                           {"buttons", buttons},
                           {"styles", styles},
                           {"dismissible", dismissible}};
    const int id = Navigator::instance().openOverlay(RouteKind::Dialog, StandardDialogPage, args);
    // The waiter has to exist before waitFor() runs, which otherwise returns an empty text at
    // once. The stackChanged sent by openOverlay() comes before this id is in m_open, so the
    // handler does not look at it yet.
    addWaiter(id);
    Request request{id, title, message, buttons, dismissible, styles};
    m_open.insert(id, request);
    m_history.append(request);
    emit opened(id, title, message, buttons);
    co_return co_await waitFor(id);
}

QCoro::Task<QString> DialogService::open(const QUrl &page, const QVariantMap &arguments)
{
    const int id = Navigator::instance().openOverlay(RouteKind::Dialog, page, arguments);
    addWaiter(id);
    // A dialog with its own page has no message, so the request carries the page address there. It
    // is marked dismissible, which lets dismiss() close it.
    Request request{id, arguments.value("title").toString(), page.toString(), {}, true};
    m_open.insert(id, request);
    m_history.append(request);
    emit opened(id, request.title, request.message, {});
    co_return co_await waitFor(id);
}

void DialogService::answer(int id, const QString &button)
{
    if (!m_open.contains(id))
        return;
    // Stored before the removal, since remove() emits stackChanged and the handler collects the
    // text during that call. Dialogs above this one close too, with an empty answer unless one was
    // stored for them.
    m_answers.insert(id, button);
    Navigator::instance().remove(id);
}

void DialogService::dismiss(int id)
{
    auto it = m_open.constFind(id);
    if (it == m_open.constEnd() || !it->dismissible)
        return;
    Navigator::instance().remove(id);
}

} // namespace yj
