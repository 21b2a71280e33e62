#pragma once

#include "platform/Controller.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The theme settings page "主题管理": follow the system, always light or
// always dark. A choice applies at once to the whole application, then is
// stored under "theme_mode" as plain text ("auto", "light", "dark").
class ThemeSettingsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QVariantList options READ options CONSTANT)

public:
    static constexpr auto StoreKey = "theme_mode";
    static constexpr auto PagePath = "qrc:/Yunjian/Frame/theme/ThemeSettingsPage.qml";

    explicit ThemeSettingsController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    QCoro::Task<void> loadSavedThemeMode();
    // Applies `mode` app-wide, then writes it (the write is not awaited).
    void applyThemeMode();
    Q_INVOKABLE void selectThemeMode(const QString &value);

    QString mode() const { return m_mode; }
    // [{title, subtitle, value}] in page order.
    QVariantList options() const;

signals:
    void modeChanged();

private:
    QString m_mode = QStringLiteral("auto");
};

} // namespace yj
