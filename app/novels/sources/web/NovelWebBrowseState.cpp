/*
 * Opens a novel page in the shared web view, repairs addresses that lack "http", and shows the
 * usage tip after a delay.
 */
#include "novels/sources/web/NovelWebBrowseState.h"

#include "platform/overlays/DialogService.h"
#include "platform/time/Clock.h"

#include <QPointer>
#include <QUrl>

namespace yj::novels {

NovelWebBrowseState::NovelWebBrowseState(QObject *parent) : NovelWebState(parent) {}

void NovelWebBrowseState::start(const QString &url)
{
    if (m_handle)
        return;
    createView({});
    m_handle->load(url);
    // The pointer is a parameter, not a capture: parameters live in the coroutine's frame, while
    // captures would die with this temporary lambda at the first suspension.
    [](QPointer<NovelWebBrowseState> self) -> QCoro::Task<void> {
        co_await Clock::delay(UsageTipDelayMs);
        if (!self || self->closed())
            co_return;
        self->m_usageTipShown = true;
        emit self->changed();
        const QUrl tip(QString::fromLatin1(UsageTipPage));
        co_await DialogService::instance().open(tip);
    }(this);
}

void NovelWebBrowseState::pageStarted(const QString &address)
{
    if (!address.isEmpty() && !address.contains(QLatin1String("http")))
        m_handle->load(QStringLiteral("http://") + address);
}

} // namespace yj::novels
