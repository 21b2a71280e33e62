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

    // True from the moment the registry removed it (its route closed). The
    // object itself is deleted on the next turn of the event loop, so a
    // chain that resumes after an await checks both its QPointer and this.
    bool isClosed() const { return m_closed; }

signals:
    // Rebuild request for the page parts that listen to one of these ids
    // ("playone", "xiangqing", "homeerror", ...).
    void update(const QStringList &ids);

protected:
    void publish(const QStringList &ids = {}) { emit update(ids); }

private:
    friend class ControllerRegistry;
    bool m_closed = false;
};

} // namespace yj
