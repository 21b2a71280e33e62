#pragma once

#include <QCoroTask>

namespace yj {

// The link rows "点击加入本地交流群" and "点击加入订阅交流群": opens the
// service base address followed by "dy.html" in another application. A
// failure is logged ("Could not launch ..."); nothing else changes.
QCoro::Task<void> openSourceGroupPage();

} // namespace yj
