#pragma once

#include "platform/Controller.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// Casting the episode to a television. Its start (the cast sheet opening)
// pauses the local player first. Sending the address to the renderer is a
// placeholder for now: the address is logged and recorded.
class CastController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")

public:
    explicit CastController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    void startCasting(const QString &address);
    QStringList castAddresses() const { return m_addresses; }

private:
    QStringList m_addresses;
};

} // namespace yj
