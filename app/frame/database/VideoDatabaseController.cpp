#include "frame/database/VideoDatabaseController.h"

#include "frame/database/VideoDatabase.h"

namespace yj {

QCoro::Task<void> VideoDatabaseController::databaseStartNoOp() { co_return; }

QCoro::Task<void> VideoDatabaseController::start()
{
    // Touches no member after the first await: the database is process state.
    co_await Controller::start();
    co_await databaseStartNoOp();
    co_await openVideoDatabase();
}

void VideoDatabaseController::close()
{
    closeVideoDatabase(); // completes at once
}

} // namespace yj
