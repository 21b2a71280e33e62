#pragma once

#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// Registered by the player's bottom control bar the first time it shows;
// holds nothing of its own. Its close puts the playback speed back to 1.0,
// so the next viewing's speed panel marks 1.0.
class ControlBarController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")

public:
    explicit ControlBarController(QObject *parent = nullptr);
    void close() override;
};

} // namespace yj
