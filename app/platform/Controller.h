#pragma once

#include <QObject>
#include <QStringList>
#include <QCoroTask>

namespace yj {

// Base of every controller: a QObject with observable properties that the
// pages bind to. A controller is registered once per type in the
// ControllerRegistry; `start` runs when it is registered, `close` when its
// scope (its route, or the process) ends, right before it is deleted.
class Controller : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Controller() override = default;

    // Runs once, right after registration. Nothing waits for it.
    virtual QCoro::Task<void> start() { co_return; }
    // Runs once, when the scope ends, before deletion.
    virtual void close() {}

signals:
    // Rebuild request for the page parts that listen to one of these ids
    // ("playone", "xiangqing", "homeerror", ...).
    void update(const QStringList &ids);

protected:
    void publish(const QStringList &ids = {}) { emit update(ids); }
};

} // namespace yj
