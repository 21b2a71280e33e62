#pragma once

#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// The controller of the splash route "/kaiping": starts the process-wide
// start-up chain when the page is created and mirrors its state for the page.
// Removing the route only cancels the pill timer; the chain goes on.
class SplashController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int percent READ percent NOTIFY progressChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY pillChanged)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY pillChanged)
    Q_PROPERTY(bool dialogShowing READ dialogShowing NOTIFY pillChanged)
    Q_PROPERTY(bool pillVisible READ pillVisible NOTIFY pillChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    explicit SplashController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    void close() override;

    Q_INVOKABLE void skipSplash();

    double progress() const;
    int percent() const;
    QString statusText() const;
    bool canSkip() const;
    bool timedOut() const;
    bool dialogShowing() const;
    bool pillVisible() const;
    QString versionText() const;

signals:
    void progressChanged();
    void statusTextChanged();
    void pillChanged();
};

} // namespace yj
