#pragma once

#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// Keeps mydb.sql open for the life of the application root: start opens it
// (creating missing tables and computing the has-sources flag), close closes it.
class VideoDatabaseController : public Controller {
    Q_OBJECT
    QML_ELEMENT

public:
    using Controller::Controller;

    QCoro::Task<void> start() override;
    void close() override;

private:
    static QCoro::Task<void> databaseStartNoOp();
};

} // namespace yj
