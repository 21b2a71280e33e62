#include "platform/overlays/DialogService.h"

#include "platform/navigation/Navigator.h"

#include <QTimer>
#include <coroutine>
#include <QJSEngine>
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
        const auto ids = m_open.keys();
        for (int id : ids) {
            if (onStack.contains(id))
                continue;
            m_open.remove(id);
            emit finished(id, m_answers.take(id));
        }
    });
}

namespace {

// Waits for `finished` of one dialog. The connection is direct and is cut
// the moment that dialog finishes, so no call can reach the awaiter after it
// is gone (a queued connection could still deliver a second `finished`
// posted in the same turn, e.g. when one replace-all ends two dialogs). The
// caller resumes on the next turn of the loop, as before.
struct FinishedAwaiter {
    DialogService *service;
    int id;
    QString button;
    QMetaObject::Connection connection;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller)
    {
        connection = QObject::connect(service, &DialogService::finished, service,
                                      [this, caller](int doneId, const QString &pressed) {
                                          if (doneId != id)
                                              return;
                                          QObject::disconnect(connection);
                                          button = pressed;
                                          QTimer::singleShot(0, service, [caller] { caller.resume(); });
                                      });
    }
    QString await_resume() { return button; }
};

} // namespace

QCoro::Task<QString> DialogService::waitFor(int id)
{
    co_return co_await FinishedAwaiter{this, id, {}, {}};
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
    Request request{id, title, message, buttons, dismissible, styles};
    m_open.insert(id, request);
    m_history.append(request);
    emit opened(id, title, message, buttons);
    co_return co_await waitFor(id);
}

QCoro::Task<QString> DialogService::open(const QUrl &page, const QVariantMap &arguments)
{
    const int id = Navigator::instance().openOverlay(RouteKind::Dialog, page, arguments);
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
