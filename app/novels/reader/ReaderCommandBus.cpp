/*
 * Creates the one bus that C++ and QML share, and keeps the QML engine from deleting it.
 */
#include "novels/reader/ReaderCommandBus.h"

#include <QJSEngine>

namespace yj::novels {

ReaderCommandBus &ReaderCommandBus::instance()
{
    static auto *bus = new ReaderCommandBus; // lives for the process
    return *bus;
}

ReaderCommandBus *ReaderCommandBus::create(QQmlEngine *, QJSEngine *)
{
    ReaderCommandBus *bus = &instance();
    QJSEngine::setObjectOwnership(bus, QJSEngine::CppOwnership);
    return bus;
}

} // namespace yj::novels
