#pragma once

#include <QCoreApplication>
#include <QThread>

namespace yj {

// True on the thread of the application object (the UI thread); false on
// any other thread and while there is no application object.
inline bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace yj
