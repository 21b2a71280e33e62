#include "novels/reader/ReaderCommandBus.h"

namespace yj::novels {

ReaderCommandBus &ReaderCommandBus::instance()
{
    static auto *bus = new ReaderCommandBus; // lives for the process
    return *bus;
}

} // namespace yj::novels
