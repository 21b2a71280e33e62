#include "platform/threads/WorkerPriority.h"

#include "platform/threads/ApplicationThread.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace yj {

namespace {

// How far below the UI thread the workers run: at ten they get about a tenth
// of a core the UI thread wants, and still all of one it leaves idle.
constexpr int NiceStep = 10;

thread_local bool t_lowered = false;

} // namespace

void lowerThreadPriority()
{
    if (t_lowered || onApplicationThread())
        return;
#ifdef Q_OS_LINUX
    const id_t self = id_t(gettid());
    if (self == id_t(getpid()))
        return; // the main thread is the UI thread, also before the application object exists
    t_lowered = true;
    // The main thread's nice is the base.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, id_t(getpid()));
    const int wanted = std::min(19, (errno == 0 ? base : 0) + NiceStep);
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && now >= wanted)
        return; // already as low: started by a lowered thread
    if (setpriority(PRIO_PROCESS, self, wanted) != 0) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            qWarning().noquote() << "Worker threads run at the UI thread's priority: cannot lower one:"
                                 << QString::fromLocal8Bit(std::strerror(errno));
    }
#else
    t_lowered = true;
#endif
}

int threadNiceValue()
{
#ifdef Q_OS_LINUX
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    return errno == 0 ? nice : 0;
#else
    return 0;
#endif
}

QThreadPool &backgroundPool()
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool; // kept to the end of the process
        threads->setObjectName(QStringLiteral("background"));
        // Jobs still running when the application goes end first, as those
        // of Qt's global pool do.
        qAddPostRoutine([] { backgroundPool().waitForDone(); });
        return threads;
    }();
    return *pool;
}

} // namespace yj
