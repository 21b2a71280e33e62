#pragma once

#include <QCoroTask>

namespace yj::test {

// A controller registered under its own type name without its start loads,
// for tests that run the loads they look at: registry.put<T>(new Quiet<T>).
template <typename T>
class Quiet : public T {
public:
    QCoro::Task<void> start() override { co_return; }
};

} // namespace yj::test
