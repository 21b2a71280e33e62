#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The demo page's start check: reads "validstatus", logs "*****" + value +
// "*****" ("null" when absent), then "*****true*****" and pushes the splash
// route "/kaiping" (unless it is current) for a non-empty value, else
// "*****false*****". Gives whether it navigated.
QCoro::Task<bool> checkValidStatus();

// For QML: the demo page starts the check without waiting.
class DemoChecks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void runValidStatusCheck() { checkValidStatus(); }
};

} // namespace yj
