#include "novels/search/AsyncFifoLock.h"

#include <QCoroSignal>

namespace yj::novels {

QCoro::Task<void> AsyncFifoLock::lock()
{
    const quint64 ticket = m_next++;
    while (m_serving != ticket)
        co_await qCoro(this, &AsyncFifoLock::turnChanged);
}

void AsyncFifoLock::unlock()
{
    ++m_serving;
    emit turnChanged();
}

} // namespace yj::novels
